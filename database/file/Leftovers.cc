#include "database/file/Leftovers.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "database/file/FileReplacer.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// Whether name is what FileReplacer's temporary file gets: start and six letters or digits.
bool isTemporaryName(const std::string& name, const std::string& start) {
    if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0)
        return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(start.size()), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
}

} // namespace

Leftovers::Leftovers(SystemCalls& calls, FileReplacer& replacer)
    : calls(calls), replacer(replacer) {}

void Leftovers::sweep(const std::string& target) {
    std::string prefix = FileReplacer::temporaryPrefix(target);
    std::string directory = FileReplacer::directoryOf(target);
    std::string start = prefix.substr(prefix.find_last_of('/') + 1);
    std::vector<std::string> names;
    if (calls.listDirectory(directory, names) != 0)
        return; // they wait for a later save
    for (const auto& name : names) {
        if (!isTemporaryName(name, start))
            continue;
        std::string path = prefix + name.substr(start.size());
        struct stat status {};
        if (calls.lstat(path, status) == 0 && S_ISREG(status.st_mode))
            calls.unlink(path);
    }
}

void Leftovers::remember(std::string untakenContent) {
    untakenFile = std::move(untakenContent);
}

bool Leftovers::keepUntaken(const std::string& target) {
    if (untakenFile.empty())
        return true;
    std::string kept = target + "~";
    sweep(kept); // of an earlier copy's save cut off
    struct stat catalogueStatus {};
    if (calls.stat(target, catalogueStatus) != 0)
        return false;
    // A new file, as private as the catalogue, renamed into place: a link planted at its
    // name is never written through. An older copy is kept under a number.
    std::string copy = replacer.writeNewFile(
        FileReplacer::temporaryPrefix(kept) + "XXXXXX",
        [this](std::ostream& out) { out << untakenFile; }, catalogueStatus);
    return !copy.empty() && replacer.placeKeepingOlder(copy, kept, target);
}

void Leftovers::forget() {
    untakenFile.clear();
}

}  // namespace folianto
