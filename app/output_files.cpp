/*
 * Gathers the files a run was asked to write, and the key script it reads, into one list, and
 * finds two entries that lead to the same file. Entries from the options come first, then those
 * the script names, and each carries a label for messages. Comparison is by file identity, not by
 * path text, so two spellings of one file still match.
 */
#include "app/output_files.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "file_identity.h"
#include "runtime/one_line.h"
#include "whole_file.h"

namespace app {

std::vector<OutputFile> output_files(Options const& options,
                                     runtime::headless::KeyScript const& script) {
    std::vector<OutputFile> outputs;
    // The key script is listed too, so that an output naming the same file is found.
    if (!options.keys_file.empty()) {
        outputs.push_back({"--keys-file " + options.keys_file, options.keys_file, false, true});
    }
    if (!options.trace_path.empty()) {
        outputs.push_back({"--trace " + options.trace_path, options.trace_path, false});
    }
    if (!options.shot_path.empty()) {
        outputs.push_back({"--shot " + options.shot_path, options.shot_path, false});
    }
    if (!options.text_path.empty()) {
        outputs.push_back({"--text " + options.text_path, options.text_path, false});
    }
    if (!options.record_path.empty()) {
        outputs.push_back({"--record " + options.record_path, options.record_path, false});
    }
    for (std::size_t i = 0; i < script.other_count(); ++i) {
        // The pointers taken below point into this local, so it has to outlive them.
        auto const item = script.other(i);
        if (auto const* shot = std::get_if<runtime::headless::ScriptShot>(&item)) {
            outputs.push_back({"{shot " + shot->path + "}", shot->path, true});
        } else if (auto const* text = std::get_if<runtime::headless::ScriptText>(&item)) {
            outputs.push_back({"{text " + text->path + "}", text->path, true});
        }
    }
    return outputs;
}

// Returns a message naming the first pair found, or an empty string when there is none.
std::string outputs_sharing_a_file(std::vector<OutputFile> const& outputs) {
    std::vector<std::optional<runtime::io::FileIdentity>> identities;
    identities.reserve(outputs.size());
    for (auto const& output : outputs) {
        // A key script named "-" is compared as descriptor 0, not as a file of that name.
        identities.push_back(output.key_script_file && output.path == "-"
                                 ? runtime::io::descriptor_identity(0)
                                 : runtime::io::file_identity(output.path));
    }
    // Each pair once, with one of them from the options (a script may hold
    // thousands of shots).
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].from_script) {
            continue;
        }
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            // With two option entries and one from the script, i = 0 meets 1 and 2, i = 1 meets
            // only 2, and i = 2 is skipped above. Two script entries are therefore never compared.
            if (j == i || (j < i && !outputs[j].from_script)) {
                continue;
            }
            // An entry without an identity matches nothing.
            if (identities[i] && identities[j] &&
                runtime::io::same_file(*identities[i], *identities[j])) {
                auto const first = std::min(i, j);
                auto const second = std::max(i, j);
                return runtime::one_line(outputs[first].name) + " and " +
                       runtime::one_line(outputs[second].name) + " are the same file";
            }
        }
    }
    return {};
}

void tell_not_written(std::ostream& errors, std::string const& path, std::string const& reason) {
    errors << "locus: " << runtime::io::cannot_write(path, reason) << '\n' << std::flush;
}

}  // namespace app
