// The class service: two HTTP servers (the chosen address and 127.0.0.1)
// with one set of handlers, each on its own thread. GET and HEAD answer
// the site's own files; POST /class/events?class=CODE takes pupils' events
// into the inbox. Every refusal of the class endpoint is counted once, in
// the error handler, whichever part of the server refused it (the body's
// limit is the library's). A post whose body did not all arrive (the client
// stalled past the read timeout, or went away) is counted as timed out: the
// library answers it as a bad request, with less of the body than its
// Content-Length said.

#ifdef _WIN32
#include <winsock2.h>
#endif

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "classroom/class_server.h"
#include "classroom/server/class_address.h"
#include "classroom/server/class_endpoint.h"
#include "classroom/server/class_site.h"
#include "classroom/server/site_files.h"

namespace classroom {
namespace {

constexpr std::size_t ServerThreads = 64;
// What a post announced past the size limit is answered.
constexpr std::string_view TooLargeAnswer = "413\n";
constexpr time_t WriteTimeoutSeconds = 10;
constexpr time_t KeepAliveSeconds = 2;
constexpr std::size_t KeepAliveRequests = 100;
// The site's files are kept in memory once read, up to this many bytes in
// all; past it a file is read for each request.
constexpr std::size_t SiteCacheBytes = 64u << 20;
// The connections that wait to be accepted. The library listens with a
// backlog of 5, past which a class's devices arriving at once are reset.
constexpr int ListenBacklog = 256;

// A listening socket that refuses a port already taken: the library's
// default (SO_REUSEPORT on Linux) would share it with another server.
void exclusive_socket_options(socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char const*>(&yes),
               sizeof yes);
#else
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

class SiteCache {
public:
    std::shared_ptr<std::string const> read(std::filesystem::path const& path) {
        {
            std::lock_guard const lock(m_mutex);
            auto const found = m_files.find(path);
            if (found != m_files.end())
                return found->second;
        }
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return nullptr;
        auto contents = std::make_shared<std::string const>(std::istreambuf_iterator<char>(file),
                                                            std::istreambuf_iterator<char>());
        if (file.bad())
            return nullptr;
        std::lock_guard const lock(m_mutex);
        if (m_bytes + contents->size() <= SiteCacheBytes) {
            m_bytes += contents->size();
            m_files.emplace(path, contents);
        }
        return contents;
    }

private:
    std::mutex m_mutex;
    std::map<std::filesystem::path, std::shared_ptr<std::string const>> m_files;
    std::size_t m_bytes = 0;
};

class HttpClassService final : public ClassService {
public:
    HttpClassService(ClassServiceSettings const& settings, std::filesystem::path site_root,
                     ClassInbox& inbox)
        : m_site_root(std::move(site_root)),
          m_read_timeout(settings.read_timeout),
          m_endpoint(inbox, settings.code),
          m_inbox(inbox) {}

    ~HttpClassService() override {
        for (auto& server : m_servers)
            server->stop();
        for (auto& thread : m_threads)
            thread.join();
    }

    HttpClassService(HttpClassService const&) = delete;
    HttpClassService& operator=(HttpClassService const&) = delete;

    bool listen(std::vector<std::string> const& addresses, std::uint16_t port, std::string& error) {
        for (std::string const& address : addresses) {
            auto server = std::make_unique<httplib::Server>();
            configure(*server);
            socket_t listening = INVALID_SOCKET;
            server->set_socket_options([&listening](socket_t sock) {
                exclusive_socket_options(sock);
                listening = sock;
            });
            bool const bound = server->bind_to_port(address.c_str(), port);
            // Listening again on a listening socket sets its backlog anew.
            if (bound && listening != INVALID_SOCKET)
                ::listen(listening, ListenBacklog);
            server->set_socket_options(exclusive_socket_options);
            if (!bound) {
                error = "cannot listen on " + address + ":" + std::to_string(port) +
                        " (the port is taken, or the address is not this computer's)";
                return false;
            }
            m_servers.push_back(std::move(server));
        }
        // Each socket listens from its bind on: a client that comes before
        // its thread accepts waits in the backlog.
        for (auto& server : m_servers)
            m_threads.emplace_back([&server] { server->listen_after_bind(); });
        // A server stopped before its loop runs would not stop: the
        // destructor may come at once, so the loops are running first.
        for (auto& server : m_servers) {
            while (!server->is_running())
                std::this_thread::yield();
        }
        return true;
    }

private:
    void configure(httplib::Server& server) {
        server.new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
        // An answer goes out at once, not held back for the client's ACK.
        server.set_tcp_nodelay(true);
        auto const read_us =
            std::chrono::duration_cast<std::chrono::microseconds>(m_read_timeout).count();
        server.set_read_timeout(static_cast<time_t>(read_us / 1000000),
                                static_cast<time_t>(read_us % 1000000));
        server.set_write_timeout(WriteTimeoutSeconds, 0);
        server.set_keep_alive_timeout(KeepAliveSeconds);
        server.set_keep_alive_max_count(KeepAliveRequests);
        server.set_payload_max_length(MaxClassPostBytes);
        server.set_pre_routing_handler(
            [this](httplib::Request const& request, httplib::Response& response) {
                return refuse_large_post(request, response);
            });
        server.Get(".*", [this](httplib::Request const& request, httplib::Response& response) {
            answer_site_file(request, response);
        });
        server.Post(std::string(ClassEventsPath),
                    [this](httplib::Request const& request, httplib::Response& response) {
                        answer_post(request, response);
                    });
        server.set_error_handler(httplib::Server::HandlerWithResponse(
            [this](httplib::Request const& request, httplib::Response& response) {
                if (request.path == ClassEventsPath) {
                    if (response.status == 400 && body_cut_short(request))
                        m_inbox.count_refusal(Refusal::TimedOut);
                    else
                        m_endpoint.count(response.status);
                }
                if (response.body.empty() && response.content_length_ == 0)
                    response.set_content(std::to_string(response.status) + "\n", "text/plain");
                return httplib::Server::HandlerResponse::Unhandled;
            }));
    }

    // Whether less of the body arrived than the request announced.
    static bool body_cut_short(httplib::Request const& request) {
        if (!request.has_header("Content-Length"))
            return false;
        std::string const length = request.get_header_value("Content-Length");
        if (length.empty() || length.size() > 9 ||
            !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        return request.body.size() < std::stoull(length);
    }

    // A body announced past the limit is refused before it is read.
    httplib::Server::HandlerResponse refuse_large_post(httplib::Request const& request,
                                                       httplib::Response& response) {
        if (request.method != "POST" || !request.has_header("Content-Length"))
            return httplib::Server::HandlerResponse::Unhandled;
        std::string const length = request.get_header_value("Content-Length");
        if (length.size() > 9 || std::stoull("0" + length) > MaxClassPostBytes) {
            // The body is never read, so a connection kept open would take
            // it for the next request: this answer ends the connection. Its
            // content is written whole, and then the provider reports a
            // failure, on which the library closes the socket.
            response.status = 413;
            response.set_header("Connection", "close");
            response.set_content_provider(
                TooLargeAnswer.size(), "text/plain",
                [](std::size_t offset, std::size_t size, httplib::DataSink& sink) {
                    sink.write(TooLargeAnswer.data() + offset, size);
                    return false;
                });
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void answer_site_file(httplib::Request const& request, httplib::Response& response) {
        std::optional<SiteFile> const file =
            find_site_file(m_site_root, request.path, request.get_header_value("Accept-Encoding"));
        response.set_header("Vary", "Accept-Encoding");
        std::shared_ptr<std::string const> contents = file ? m_cache.read(file->path) : nullptr;
        if (!contents) {
            response.status = 404;
            return;
        }
        if (!file->content_encoding.empty())
            response.set_header("Content-Encoding", file->content_encoding);
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Cache-Control", "no-cache");
        response.set_content_provider(
            contents->size(), file->content_type,
            [contents](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(contents->data() + offset, length);
            });
    }

    void answer_post(httplib::Request const& request, httplib::Response& response) {
        std::string const code = request.has_param("class") ? request.get_param_value("class") : "";
        EndpointAnswer const answer = m_endpoint.answer(code, request.body);
        response.status = answer.status;
        response.set_header("Cache-Control", "no-store");
        response.set_content(answer.body, "application/json");
    }

    std::filesystem::path m_site_root;
    std::chrono::milliseconds m_read_timeout;
    ClassEndpoint m_endpoint;
    ClassInbox& m_inbox;
    SiteCache m_cache;
    std::vector<std::unique_ptr<httplib::Server>> m_servers;
    std::vector<std::thread> m_threads;
};

}  // namespace

std::unique_ptr<ClassService> start_class_service(ClassServiceSettings const& settings,
                                                  ClassInbox& inbox, std::string& error) {
    std::filesystem::path const site =
        settings.site.empty() ? site_beside(running_program()) : settings.site;
    if (site.empty()) {
        error = "the pupils' page (site/ with index.html and locus.wasm) is not beside the program";
        return nullptr;
    }
    std::optional<std::filesystem::path> const site_root = canonical_site_root(site);
    if (!site_root) {
        error = "the pupils' page is not there: " + site.string() + " is no folder";
        return nullptr;
    }
    auto service = std::make_unique<HttpClassService>(settings, *site_root, inbox);
    std::vector<std::string> addresses{settings.address};
    if (settings.address != "127.0.0.1")
        addresses.push_back("127.0.0.1");
    if (!service->listen(addresses, settings.port, error))
        return nullptr;
    return service;
}

std::string choose_class_address(std::string_view requested) {
    if (!requested.empty())
        return std::string(requested);
    ClassAddressChoice const choice = choose_system_class_address();
    return choice.chosen.empty() ? "127.0.0.1" : choice.chosen;
}

}  // namespace classroom
