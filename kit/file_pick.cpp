/*
 * Lets the user walk directories in a list window and returns the full path of the file chosen.
 * start_of() splits the request into a full directory and a name pattern, read_listing() turns a
 * directory into sorted display strings, and FilePicker::run() loops over the list box, reading a
 * new listing whenever a directory is chosen. A trailing backslash on an entry is what marks it as
 * a directory, so listing and picking must agree on it. file_pick_entries() gives the same first
 * listing without a window.
 */
#include "kit/kit.h"
#include "kit/list_box.h"
#include "kit/pick_list.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"

#include <algorithm>

namespace kit {

namespace {

// True for "C:\" and for a lone "\", but not for "C:\A", which is longer and lacks the final
// backslash.
bool is_root(const std::string& dir) {
    return dir.size() <= 3 && !dir.empty() && dir.back() == '\\';
}

// Adds a backslash only when needed: "C:\" and "A.TXT" give "C:\A.TXT", not a doubled separator.
std::string join(const std::string& dir, std::string_view name) {
    std::string out = dir;
    if (out.empty() || out.back() != '\\')
        out.push_back('\\');
    out.append(name);
    return out;
}

std::string parent_of(const std::string& dir) {
    auto slash = dir.find_last_of('\\');
    if (slash == std::string::npos)
        return dir;
    // "C:\A" goes to "C:\", keeping the root's backslash.
    return slash <= 2 ? dir.substr(0, slash + 1) : dir.substr(0, slash);
}

std::string last_name(const std::string& dir) {
    auto slash = dir.find_last_of('\\');
    return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

struct Listing {
    std::vector<std::string> shown; // as drawn: "<parent>\", "NAME\", "FILE.EXT"
    bool found_any = false;         // a file or directory, not only the parent
    KitError error = KitError::None;
};

// Reads one directory into display order: the parent entry, then directories, then files, each
// group sorted by itself. An unreadable directory comes back as an error with nothing shown.
Listing read_listing(pc::dos::Dos& dos, const FilePickRequest& request,
                     const std::string& name_pattern, const std::string& dir) {
    Listing out;
    auto status = dos.stat(dir);
    if (!status || !status->is_directory()) {
        out.error = KitError::DirectoryNotEntered;
        return out;
    }
    auto files = dos.list(join(dir, name_pattern), 0);
    if (!files) {
        out.error = KitError::DirectoryNotEntered;
        return out;
    }
    std::vector<std::string> directories;
    if (request.list_directories) {
        // Directories are searched with "*.*" so that a pattern such as "*.TXT" does not hide
        // them. If this search fails, the files are still listed.
        auto all = dos.list(join(dir, "*.*"), pc::dos::attr::directory);
        // A DOS search with the directory attribute returns ordinary files too, hence the test on
        // each entry. "." and ".." are dropped because kParentEntry stands for the way up.
        if (all)
            for (const auto& e : *all)
                if ((e.attributes & pc::dos::attr::directory) && e.name != "." && e.name != "..")
                    directories.push_back(e.name);
    }
    std::vector<std::string> names;
    for (const auto& e : *files)
        if (!(e.attributes & pc::dos::attr::directory))
            names.push_back(e.name);
    std::sort(directories.begin(), directories.end());
    std::sort(names.begin(), names.end());
    if (request.offer_parent && !is_root(dir))
        out.shown.emplace_back(kParentEntry);
    for (auto& d : directories)
        out.shown.push_back(d + "\\");
    for (auto& n : names)
        out.shown.push_back(n);
    out.found_any = !directories.empty() || !names.empty();
    if (out.shown.empty())
        out.error = KitError::NoMatchingFile;
    return out;
}

// Where a request starts: the directory of its pattern, in full, and the pattern's name part.
struct PickStart {
    std::string dir;
    std::string name_pattern;
};

std::optional<PickStart> start_of(pc::dos::Dos& dos, const FilePickRequest& request) {
    const std::string& requested = request.pattern;
    // The colon counts as a separator as well: "A:*.TXT" splits into "A:" and "*.TXT". The added
    // "." then makes "A:.", the current directory of that drive, and a bare "*.TXT" resolves from
    // ".".
    auto split = requested.find_last_of("\\:");
    std::string dir_part = split == std::string::npos ? "" : requested.substr(0, split + 1);
    PickStart out;
    out.name_pattern = split == std::string::npos ? requested : requested.substr(split + 1);
    if (out.name_pattern.empty())
        out.name_pattern = "*.*";
    auto full = dos.full_path(dir_part + ".");
    if (!full)
        return std::nullopt;
    out.dir = *full;
    return out;
}

// The first listing must find something; a directory entered later may hold nothing but
// the way back.
Listing first_listing(pc::dos::Dos& dos, const FilePickRequest& request, const PickStart& start) {
    // With offer_parent set, an empty subdirectory yields one entry and no error from
    // read_listing(), so found_any is what tells that nothing was found.
    Listing listing = read_listing(dos, request, start.name_pattern, start.dir);
    if (listing.error == KitError::None && !listing.found_any)
        listing.error = KitError::NoMatchingFile;
    return listing;
}

class FilePicker {
public:
    FilePicker(Kit& kit, const FilePickRequest& request) : kit_(kit), request_(request) {}

    KitResult<std::string> run();

private:
    Listing read(const std::string& dir) const {
        return read_listing(kit_.pc().dos(), request_, name_pattern_, dir);
    }
    void show_title();

    Kit& kit_;
    // Held by reference, so the request must outlive the picker.
    const FilePickRequest& request_;
    std::string dir_;          // the directory listed, in full: "C:\PICTURE"
    std::string name_pattern_; // the name part of the pattern: "*.*"
    std::optional<WindowId> window_;
};

void FilePicker::show_title() {
    if (!request_.title_shows_path)
        return;
    auto info = kit_.window_info(*window_);
    // A blank each side; a path too long for the border keeps its end.
    size_t room = size_t(std::max(info->interior_columns - 2, 4));
    // With room for 10, "C:\PICTURE\OLD" (14 characters) becomes "...URE\OLD". The minimum of 4
    // above keeps room - 3 from wrapping below zero.
    std::string path = dir_;
    if (path.size() > room)
        path = "..." + path.substr(path.size() - (room - 3));
    kit_.set_title(*window_, " " + path + " ", TitleAlign::Centre,
                   request_.window.place.border_attr);
}

KitResult<std::string> FilePicker::run() {
    std::optional<PickStart> start = start_of(kit_.pc().dos(), request_);
    if (!start) {
        kit_.set_last_error(KitError::DirectoryNotEntered);
        return KitError::DirectoryNotEntered;
    }
    dir_ = start->dir;
    name_pattern_ = start->name_pattern;
    // Listed before the window opens, so a bad directory or an empty match returns its error
    // without touching the screen.
    Listing listing = first_listing(kit_.pc().dos(), request_, *start);
    if (listing.error != KitError::None) {
        kit_.set_last_error(listing.error);
        return listing.error;
    }
    const PickWindow& w = request_.window;
    window_ = kit_.open_window(w.place);
    if (!window_) {
        kit_.set_last_error(KitError::NoMemory);
        return KitError::NoMemory;
    }
    if (w.on_open)
        w.on_open();
    show_title();
    ListBox list(kit_, *window_, w.place.text_attr, w.bar_attr);
    list.set_entries(std::move(listing.shown));
    list.draw();

    std::optional<std::string> chosen;
    KitError error = KitError::None;
    for (;;) {
        auto outcome = list.handle(kit_.get_input());
        if (outcome == ListBox::Outcome::Escape) {
            error = KitError::Escape;
            break;
        }
        if (outcome != ListBox::Outcome::Chosen)
            continue;
        // Copied out of the list, because set_entries() replaces the entries further down.
        const std::string entry = list.entries()[size_t(list.current())];
        if (entry.empty() || entry.back() != '\\') {
            chosen = join(dir_, entry);
            break;
        }
        // A directory: list it in the same window.
        std::string came_from;
        std::string next;
        if (entry == kParentEntry) {
            // The backslash is added so the name matches its form in the parent's listing. Going
            // up from "C:\PICTURE\OLD" looks for "OLD\" and puts the bar on it.
            came_from = last_name(dir_) + "\\";
            next = parent_of(dir_);
        } else {
            next = join(dir_, entry.substr(0, entry.size() - 1));
        }
        Listing again = read(next);
        // A directory that cannot be listed ends the whole pick with its error; dir_ changes only
        // after a good read.
        if (again.error != KitError::None) {
            error = again.error;
            break;
        }
        dir_ = next;
        // When going down, came_from is empty and matches no entry, so the bar starts at the first
        // one.
        auto at = std::find(again.shown.begin(), again.shown.end(), came_from);
        int initial = at == again.shown.end() ? 0 : int(at - again.shown.begin());
        list.set_entries(std::move(again.shown), initial);
        show_title();
        list.draw();
    }
    kit_.close_window();
    kit_.set_last_error(error);
    if (!chosen)
        return error;
    return std::move(*chosen);
}

} // namespace

KitResult<std::string> pick_file(Kit& kit, const FilePickRequest& request) {
    FilePicker picker(kit, request);
    return picker.run();
}

// Returns its errors without setting the kit's last error, since it has only the machine and no
// Kit.
KitResult<std::vector<std::string>> file_pick_entries(pc::Pc& pc, const FilePickRequest& request) {
    std::optional<PickStart> start = start_of(pc.dos(), request);
    if (!start)
        return KitError::DirectoryNotEntered;
    Listing listing = first_listing(pc.dos(), request, *start);
    if (listing.error != KitError::None)
        return listing.error;
    return std::move(listing.shown);
}

} // namespace kit
