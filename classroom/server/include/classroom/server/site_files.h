#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace classroom {

// A file of the site that a GET answers with: the file to send (the plain
// file or its compressed copy beside it), the type of the plain file, and
// the Content-Encoding of the copy ("" for the plain file). The copy is
// the first of the accepted codings that the site has.
struct SiteFile {
    std::filesystem::path path;
    std::string content_type;
    std::string content_encoding;
};

// The codings of the site's compressed copies that an Accept-Encoding
// header takes, heaviest first, "br" before "gzip" at the same weight: a
// coding with q=0, or with a weight that is not a qvalue, is refused; "*"
// stands for every coding the header does not name.
std::vector<std::string> accepted_site_encodings(std::string_view accept_encoding);

// The file of the site under site_root that the request path (decoded,
// without its query) names, or nothing: "/" is index.html; only regular
// files inside the site answer, never a folder (no listing), a name with
// "..", ".", a leading dot, a backslash, a colon or a NUL in a segment, nor
// a file whose real path (through every symbolic link) leaves the site.
// site_root must be the site's real path (see canonical_site_root).
std::optional<SiteFile> find_site_file(std::filesystem::path const& site_root,
                                       std::string_view request_path,
                                       std::string_view accept_encoding);

// The real path of the site's folder, or nothing when it is no folder.
std::optional<std::filesystem::path> canonical_site_root(std::filesystem::path const& site);

// The Content-Type of a site file by its name's extension.
std::string content_type_for(std::filesystem::path const& path);

}  // namespace classroom
