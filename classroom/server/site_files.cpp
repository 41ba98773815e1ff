/*
 * Turns a request path and its Accept-Encoding header into the file to send. The path is split at
 * slashes and refused at the first segment that breaks the rules, then joined to the site's root,
 * and the result is checked on disk with its links resolved. The header is parsed into weights in
 * thousandths, which put the accepted codings in order; the first coding with a copy beside the
 * plain file wins, and otherwise the plain file is sent. The root must come from
 * canonical_site_root, since the disk check compares it with real paths.
 */
#include "classroom/server/site_files.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>
#include <vector>

namespace classroom {
namespace {

// The site's compressed copies, in the order they are preferred at the
// same weight, with the suffix of the copy.
struct Coding {
    std::string_view name;
    std::string_view suffix;
};
constexpr std::array<Coding, 2> SiteCodings{{{"br", ".br"}, {"gzip", ".gz"}}};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Compares without regard to ASCII case, but lowers a alone: b must be lower case already, as the
// names in SiteCodings are.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char const lower =
            (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (lower != b[i])
            return false;
    }
    return true;
}

// A qvalue in thousandths: "0", "0.5", "1", "1.000"; nothing for anything
// else (more than three decimals, a weight above 1, other characters).
std::optional<int> parse_qvalue(std::string_view text) {
    if (text.empty() || (text[0] != '0' && text[0] != '1'))
        return std::nullopt;
    int const whole = text[0] - '0';
    if (text.size() == 1)
        return whole * 1000;
    // Five characters is the longest form: a digit, the point and three decimals. "1." passes too
    // and gives 1000.
    if (text[1] != '.' || text.size() > 5)
        return std::nullopt;
    int thousandths = 0;
    int scale = 100;
    for (char const c : text.substr(2)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // For "0.25" the digits add 2 * 100 and 5 * 10, so 250.
        thousandths += (c - '0') * scale;
        scale /= 10;
    }
    if (whole == 1 && thousandths != 0)
        return std::nullopt;
    return whole * 1000 + thousandths;
}

// The weight a part of the header ("gzip;q=0.5") gives its coding: 1000
// without a q parameter, nothing when the q parameter is not a qvalue.
std::optional<int> part_weight(std::string_view parameters) {
    int weight = 1000;
    while (!parameters.empty()) {
        std::size_t const end = parameters.find(';');
        std::string_view const parameter = trimmed(parameters.substr(0, end));
        parameters =
            end == std::string_view::npos ? std::string_view{} : parameters.substr(end + 1);
        if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
            parameter[1] == '=') {
            std::optional<int> const q = parse_qvalue(trimmed(parameter.substr(2)));
            if (!q)
                return std::nullopt;
            // Other parameters are passed over; if q is given twice, the last one counts.
            weight = *q;
        }
    }
    return weight;
}

// Judges one piece of the path between slashes. An empty piece comes from a doubled slash, and the
// leading-dot test covers "." and ".." as well as hidden names. A backslash or a colon can
// separate or root a path on Windows, and a NUL would end the name early in a system call.
bool is_safe_segment(std::string_view segment) {
    if (segment.empty() || segment.front() == '.')
        return false;
    for (char const c : segment) {
        if (c == '\\' || c == ':' || c == '\0')
            return false;
    }
    return true;
}

// Whether path, made real, is a regular file inside site_root.
bool is_site_regular_file(std::filesystem::path const& site_root,
                          std::filesystem::path const& path) {
    std::error_code error;
    std::filesystem::path const real = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(real, error) || error)
        return false;
    // Whole path components are compared, not characters: with the root /srv/site, the file
    // /srv/site2/a.js stops at site against site2 and is refused. The root must be used up and
    // something must remain below it.
    auto const [root_end, real_it] =
        std::mismatch(site_root.begin(), site_root.end(), real.begin(), real.end());
    return root_end == site_root.end() && real_it != real.end();
}

}  // namespace

std::vector<std::string> accepted_site_encodings(std::string_view accept_encoding) {
    // An unset weight differs from 0: unset falls back to the weight of "*", while 0 refuses the
    // coding whatever "*" says. From "gzip;q=0, *;q=0.5", gzip has 0 and br takes 500, so br alone
    // is accepted.
    std::array<std::optional<int>, SiteCodings.size()> weights{};
    std::optional<int> any_weight;
    while (!accept_encoding.empty()) {
        std::size_t const end = accept_encoding.find(',');
        std::string_view const part = trimmed(accept_encoding.substr(0, end));
        accept_encoding =
            end == std::string_view::npos ? std::string_view{} : accept_encoding.substr(end + 1);
        std::size_t const semicolon = part.find(';');
        std::string_view const name = trimmed(part.substr(0, semicolon));
        std::optional<int> const weight = part_weight(
            semicolon == std::string_view::npos ? std::string_view{} : part.substr(semicolon + 1));
        // A malformed weight refuses its coding: the plain file is always
        // right, a compressed one only where it was asked for.
        int const taken = weight.value_or(0);
        if (name == "*") {
            any_weight = taken;
            continue;
        }
        for (std::size_t i = 0; i < SiteCodings.size(); ++i) {
            // Codings without copies, such as identity, match nothing here; a coding named twice
            // keeps its last weight.
            if (same_name(name, SiteCodings[i].name))
                weights[i] = taken;
        }
    }
    std::vector<std::string> accepted;
    for (std::size_t i = 0; i < SiteCodings.size(); ++i) {
        if (weights[i].value_or(any_weight.value_or(0)) > 0)
            accepted.emplace_back(SiteCodings[i].name);
    }
    // Heavier first; at the same weight in the site's order (stable).
    std::stable_sort(accepted.begin(), accepted.end(),
                     [&](std::string const& a, std::string const& b) {
                         auto weight_of = [&](std::string const& name) {
                             for (std::size_t i = 0; i < SiteCodings.size(); ++i) {
                                 if (SiteCodings[i].name == name)
                                     return weights[i].value_or(any_weight.value_or(0));
                             }
                             return 0;
                         };
                         // Strictly greater, as a sort's ordering must be: equal weights compare
                         // false both ways. "br;q=0.5, gzip" gives 500 and 1000, hence gzip before
                         // br.
                         return weight_of(a) > weight_of(b);
                     });
    return accepted;
}

std::optional<std::filesystem::path> canonical_site_root(std::filesystem::path const& site) {
    std::error_code error;
    std::filesystem::path const real = std::filesystem::canonical(site, error);
    if (error || !std::filesystem::is_directory(real, error) || error)
        return std::nullopt;
    return real;
}

std::string content_type_for(std::filesystem::path const& path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> Types{{
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".mobileconfig", "application/x-apple-aspen-config"},
    }};
    std::string const extension = path.extension().string();
    for (auto const& [suffix, type] : Types) {
        if (extension == suffix)
            return std::string(type);
    }
    return "application/octet-stream";
}

std::optional<SiteFile> find_site_file(std::filesystem::path const& site_root,
                                       std::string_view request_path,
                                       std::string_view accept_encoding) {
    if (request_path.empty() || request_path.front() != '/')
        return std::nullopt;
    std::filesystem::path relative;
    std::string_view rest = request_path.substr(1);
    if (rest.empty())
        relative = "index.html";
    while (!rest.empty()) {
        std::size_t const end = rest.find('/');
        std::string_view const segment = rest.substr(0, end);
        // A path that ends in "/" names a folder, which answers nothing.
        if (!is_safe_segment(segment))
            return std::nullopt;
        // The segment holds no slash or colon, so /= appends it; a rooted path would replace what
        // is there.
        relative /= std::filesystem::path(std::string(segment));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // For "/a/" the rest is empty after "a" though a slash was seen; without this test the
        // loop would end and answer with the file a.
        if (end != std::string_view::npos && rest.empty())
            return std::nullopt;
    }
    std::filesystem::path const plain = site_root / relative;
    if (!is_site_regular_file(site_root, plain))
        return std::nullopt;
    // The type is taken from the plain name and kept for a copy: app.js.gz goes out as JavaScript
    // with a gzip encoding.
    SiteFile file{plain, content_type_for(plain), ""};
    for (std::string const& encoding : accepted_site_encodings(accept_encoding)) {
        for (Coding const& coding : SiteCodings) {
            if (coding.name != encoding)
                continue;
            std::filesystem::path copy = plain;
            // += adds the suffix to the file name itself, where /= would look for a child of the
            // file.
            copy += std::string(coding.suffix);
            // The copy passes the same test as the plain file, since it may be a link of its own;
            // when it fails, the next accepted coding is tried.
            if (is_site_regular_file(site_root, copy)) {
                file.path = copy;
                file.content_encoding = encoding;
                return file;
            }
        }
    }
    return file;
}

}  // namespace classroom
