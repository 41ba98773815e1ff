// A class service for the window's end-to-end test: instead of serving the
// pupils' pages it reads pupil events, one line each, from the FIFO named by
// LOCUS_TEST_CLASS_FIFO and posts them into the inbox as the server does (a
// line that is not an event is counted as malformed). It listens on no
// network.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "classroom/class_server.h"

namespace classroom {
namespace {

class FifoService final : public ClassService {
public:
    FifoService(int fifo, int stop_read, int stop_write, ClassInbox& inbox)
        : m_fifo(fifo), m_stop_read(stop_read), m_stop_write(stop_write), m_inbox(inbox) {
        m_thread = std::thread([this] { read_lines(); });
    }

    ~FifoService() override {
        char const byte = 0;
        (void)!write(m_stop_write, &byte, 1);
        m_thread.join();
        close(m_fifo);
        close(m_stop_read);
        close(m_stop_write);
    }

    FifoService(FifoService const&) = delete;
    FifoService& operator=(FifoService const&) = delete;

private:
    void read_lines() {
        std::string pending;
        for (;;) {
            pollfd fds[2] = {{m_fifo, POLLIN, 0}, {m_stop_read, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                return;
            }
            char buffer[4096];
            auto const got = read(m_fifo, buffer, sizeof buffer);
            if (got <= 0) {
                continue;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (auto end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                post(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    void post(std::string const& line) {
        auto parsed = parse_pupil_event(line);
        if (!parsed.event) {
            m_inbox.count_refusal(Refusal::Malformed);
            return;
        }
        m_inbox.post(std::move(*parsed.event));
    }

    int m_fifo;
    int m_stop_read;
    int m_stop_write;
    ClassInbox& m_inbox;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<ClassService> start_class_service(ClassServiceSettings const&, ClassInbox& inbox,
                                                  std::string& error) {
    auto const* path = std::getenv("LOCUS_TEST_CLASS_FIFO");
    if (path == nullptr) {
        error = "LOCUS_TEST_CLASS_FIFO is not set";
        return nullptr;
    }
    // Opened for writing too, so that the FIFO never reads as ended between
    // the test's writes.
    auto const fifo = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    int stop[2] = {-1, -1};
    if (fifo < 0 || pipe2(stop, O_CLOEXEC) != 0) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        if (fifo >= 0) {
            close(fifo);
        }
        return nullptr;
    }
    return std::make_unique<FifoService>(fifo, stop[0], stop[1], inbox);
}

std::string choose_class_address(std::string_view requested) {
    return requested.empty() ? std::string("127.0.0.1") : std::string(requested);
}

}  // namespace classroom
