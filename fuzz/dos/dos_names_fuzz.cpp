// A generated tree of hostile host names (bytes 80h-FFh, long names, names that collide
// without regard to case or once cut to 8.3, dots and blanks) seen through DOS. Every host
// name gets one DOS name of its own, a valid 8.3 name, that opens that very file; a second
// DOS over the same tree gives the same names; and a listing brought up to date after DOS
// itself made or removed a name is the listing a fresh DOS reads.

#include "pc/dos/dos.h"
#include "pc/dos/names.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace dos = pc::dos;

namespace {

constexpr uint8_t kAll = dos::attr::directory | dos::attr::hidden | dos::attr::system;

struct Tree {
    fs::path root;
    Tree() {
        std::string name = (fs::temp_directory_path() / "vorlinde-names-fuzz-XXXXXX").string();
        root = fs::canonical(::mkdtemp(name.data()));
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void clear() const {
        for (const auto& entry : fs::directory_iterator(root))
            fs::remove_all(entry.path());
    }
};

// A host name from the input: any bytes but '/' and NUL, at most 255 of them; "." and ".."
// are not names.
std::string host_name(FuzzedDataProvider& in) {
    std::string name = in.ConsumeRandomLengthString(300);
    for (char& c : name) {
        if (c == '/')
            c = char(0xFF);
        if (c == '\0')
            c = ' ';
    }
    if (name.size() > 255)
        name.resize(255);
    if (name.empty() || name == "." || name == "..")
        name += "x";
    return name;
}

std::vector<dos::DirEntry> listing(const dos::Dos& d) {
    auto list = d.list("C:\\*.*", kAll);
    if (!list)
        std::abort();
    return *list;
}

bool same(const std::vector<dos::DirEntry>& a, const std::vector<dos::DirEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].attributes != b[i].attributes || a[i].size != b[i].size)
            return false;
    return true;
}

dos::DosConfig config_for(const fs::path& root, dos::HostAccess access) {
    dos::DosConfig config;
    config.drives.push_back({'C', {root}});
    config.host_access = access;
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tree tree;
    tree.clear();
    FuzzedDataProvider in(data, size);
    const auto access = in.ConsumeBool() ? dos::HostAccess::Beneath : dos::HostAccess::Walk;
    const int count = in.ConsumeIntegralInRange(0, 48);
    // Each file holds its own host name, so that what a DOS name opens can be told.
    std::map<std::string, bool> made; // host name -> is a directory
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const std::string name = host_name(in);
        const bool directory = in.ConsumeBool();
        std::error_code ec;
        if (directory)
            fs::create_directory(tree.root / name, ec);
        else
            std::ofstream(tree.root / name, std::ios::binary) << name;
        if (!ec && fs::exists(fs::symlink_status(tree.root / name)))
            made.emplace(name, fs::is_directory(fs::symlink_status(tree.root / name)));
    }

    dos::Dos d(config_for(tree.root, access));
    const auto first = listing(d);
    if (first.size() != made.size())
        std::abort();
    std::set<std::string> names;
    std::set<std::string> reached;
    for (const dos::DirEntry& entry : first) {
        if (dos::normalise_name(entry.name) != entry.name || !names.insert(entry.name).second)
            std::abort();
        auto status = d.stat("C:\\" + entry.name);
        if (!status || status->is_directory() != bool(entry.attributes & dos::attr::directory))
            std::abort();
        if (status->is_directory()) {
            if (!d.list("C:\\" + entry.name + "\\*.*", kAll))
                std::abort();
            continue;
        }
        auto file = d.open("C:\\" + entry.name, dos::OpenMode::Read);
        if (!file)
            std::abort();
        std::string contents(256, '\0');
        contents.resize(file->read(contents.data(), contents.size()));
        // The alias opens a file made here, and no two aliases open the same one.
        if (!made.count(contents) || made.at(contents) || !reached.insert(contents).second)
            std::abort();
    }
    if (!same(first, listing(dos::Dos(config_for(tree.root, access)))))
        std::abort();

    // DOS's own changes, then the listing it keeps against a fresh one.
    const std::string new_name = "C:\\" + in.ConsumeRandomLengthString(12);
    if (auto file =
            d.open(new_name, in.ConsumeBool() ? dos::OpenMode::Replace : dos::OpenMode::Write)) {
        file->write("n", 1);
        file->close();
    }
    if (!first.empty()) {
        const auto& victim = first[in.ConsumeIntegralInRange<std::size_t>(0, first.size() - 1)];
        if (victim.attributes & dos::attr::directory)
            (void)d.rmdir("C:\\" + victim.name);
        else
            (void)d.remove("C:\\" + victim.name);
    }
    (void)d.mkdir("C:\\" + in.ConsumeRandomLengthString(12));
    if (!same(listing(d), listing(dos::Dos(config_for(tree.root, access)))))
        std::abort();
    return 0;
}
