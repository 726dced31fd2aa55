// Every test process keeps the file layer's journals in a state folder of
// its own, made before the first test and removed at the end, never in the
// user's own.
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

class PrivateStateFolder {
public:
    PrivateStateFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/phonebook-state-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        ::setenv("XDG_STATE_HOME", root_.c_str(), 1);
        owner_ = ::getpid();
    }
    ~PrivateStateFolder() {
        if (::getpid() != owner_) return;  // a child that left through exit()
        ::nftw(
            root_.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string root_;
    pid_t owner_ = 0;
};

const PrivateStateFolder gStateFolder;

}  // namespace
