// Any path bytes through the DOS path operations on drives A: and C: mapped to a fixed temp
// tree whose links, pipe and neighbour lead outside. Nothing may reach past a drive's root.

#include "io/text.h"
#include "pc/dos/dos.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
namespace dos = pc::dos;

namespace {

// The tree, made once per process: a/ and c/ are the drives, outside/ must stay unseen.
struct Tree {
    fs::path root;
    Tree() {
        std::string name = (fs::temp_directory_path() / "vorlinde-dos-fuzz-XXXXXX").string();
        root = fs::canonical(::mkdtemp(name.data()));
        for (const char* dir : {"a", "c/Sub/Deep", "c/LONG DIRECTORY NAME", "outside"})
            fs::create_directories(root / dir);
        for (const char* file : {"a/INSTALL.001", "c/FILE.TXT", "c/Sub/Deep/NOTE.TXT", "c/.hidden",
                                 "c/LONGFILENAME.TEXT", "c/Sub/a.b.c"})
            std::ofstream(root / file) << "inside";
        std::ofstream(root / "outside/SECRET.TXT") << "OUTSIDE";
        std::ofstream(root / "SECRET.TXT") << "OUTSIDE";
        fs::create_directory_symlink("Sub", root / "c/LINKIN");
        fs::create_directory_symlink("../outside", root / "c/LINKOUT");
        fs::create_symlink("../../outside/SECRET.TXT", root / "c/Sub/FILEOUT");
        fs::create_symlink("../outside/NEW.TXT", root / "c/DANGLING");
        fs::create_symlink("LOOP", root / "c/LOOP");
        ::mkfifo((root / "c/PIPE").c_str(), 0600);
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path drive(char letter) const { return root / (letter == 'A' ? "a" : "c"); }
};

// The drive a path names, as DOS reads its start; 0 for one that is not mapped.
char drive_of(std::string_view path) {
    const char letter = path.size() >= 2 && path[1] == ':' ? io::ascii_upper(path[0]) : 'C';
    return letter == 'A' || letter == 'C' ? letter : 0;
}

// Where a host path really leads, following every link, dangling ones too.
fs::path resolve(const fs::path& path, int depth = 0) {
    fs::path out = "/";
    for (const fs::path& part : path.relative_path()) {
        if (part == "..")
            out = out.parent_path();
        else if (part != "." && !part.empty())
            out /= part;
        std::error_code ec;
        if (depth < 40 && fs::is_symlink(out, ec)) {
            const fs::path target = fs::read_symlink(out, ec);
            out = resolve(target.is_absolute() ? target : out.parent_path() / target, depth + 1);
        }
    }
    return out;
}

bool under(const fs::path& root, const fs::path& host) {
    const std::string real = resolve(host).string();
    return real == root.string() || real.rfind(root.string() + "/", 0) == 0;
}

// A path that reaches anything has a host place inside its own drive.
void check_host_path(const Tree& tree, const dos::Dos& d, std::string_view path, bool must) {
    const auto host = d.host_path(path);
    const char letter = drive_of(path);
    if ((must && !host) || (host && (letter == 0 || !under(tree.drive(letter), *host))))
        std::abort();
}

void check_entries(const std::vector<dos::DirEntry>& entries) {
    for (const dos::DirEntry& e : entries)
        if (e.name == "SECRET.TXT" || e.name.size() > 12 ||
            e.name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
            std::abort();
}

void one_operation(const Tree& tree, dos::Dos& d, std::uint8_t op, std::string_view path) {
    switch (op % 5) {
    case 0:
        if (auto s = d.stat(path))
            check_host_path(tree, d, path, s->kind != dos::FileStatus::Kind::Device);
        break;
    case 1:
        if (auto file = d.open(path, dos::OpenMode::Read); file && !file->is_device()) {
            std::string bytes(16, '\0');
            bytes.resize(file->read(bytes.data(), bytes.size()));
            if (bytes != "inside")
                std::abort();
            check_host_path(tree, d, path, true);
        }
        break;
    case 2: {
        const std::uint8_t mask = dos::attr::hidden | dos::attr::system | dos::attr::directory;
        auto listed = d.list(path, mask);
        std::vector<dos::DirEntry> found;
        if (auto search = d.find_first(path, mask))
            do
                found.push_back(search->entry());
            while (search->next());
        if (listed && listed->size() != found.size())
            std::abort();
        check_entries(found);
        break;
    }
    case 3:
        if (d.chdir(path))
            check_host_path(tree, d, *d.getcwd(drive_of(path)), true);
        break;
    case 4:
        if (auto full = d.full_path(path)) {
            if (full->size() < 3 || (*full)[0] != drive_of(path) ||
                d.full_path(*full).value_or("") != *full)
                std::abort();
            check_host_path(tree, d, *full, false);
        }
        break;
    }
    check_host_path(tree, d, path, false);
    if (d.open_file_count() != 0 || !d.host_path_of_current_directory() ||
        !under(tree.drive('C'), *d.host_path_of_current_directory()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One DOS for the process (making one costs a directory watch); each run starts it in
    // the same current directories.
    static const Tree tree;
    static dos::Dos d([] {
        dos::DosConfig config;
        config.drives = {{'A', {tree.drive('A')}}, {'C', {tree.drive('C')}}};
        return config;
    }());
    if (!d.chdir("A:\\") || !d.chdir("C:\\SUB"))
        std::abort();
    // Each line is one operation: its first byte picks which, the rest is the path.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < 16 && !input.empty(); ++n) {
        const std::size_t end = std::min(input.find('\n'), input.size());
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        if (!line.empty())
            one_operation(tree, d, std::uint8_t(line[0]), line.substr(1));
    }
    return 0;
}
