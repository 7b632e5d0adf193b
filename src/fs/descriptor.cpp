#include "fs/descriptor.hpp"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace morvane::fs {

namespace {

// Descriptors kept out of the budget for what opens them outside fs/: std::filesystem's folder
// listings, and a runtime that checks memory through a pipe (the sanitizers do).
constexpr long k_reserve = 2;

// Descriptors open now below `limit`, counted in /proc/self/fd; the three standard ones where it is
// missing. One at or above the limit takes no place from a new one, which gets the lowest free
// number.
long open_below(long limit) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return 3;
    const int own = ::dirfd(dir);
    long count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const long fd = std::strtol(entry->d_name, nullptr, 10);
        if (entry->d_name[0] != '.' && fd != own && fd < limit)
            ++count;
    }
    ::closedir(dir);
    return count;
}

class Budget {
  public:
    static Budget& instance() {
        static Budget budget;
        return budget;
    }

    // 0, or EMFILE for a lasting descriptor that would leave no room for a brief one.
    int take(Hold hold) {
        std::unique_lock lock(m_mutex);
        long& held = hold == Hold::brief ? m_brief : m_lasting;
        if (hold == Hold::lasting && m_lasting + 1 >= m_size)
            return EMFILE;
        if (m_brief + m_lasting >= m_size) {
            ++m_waiting;
            m_freed.wait(lock, [this] { return m_brief + m_lasting < m_size; });
            --m_waiting;
        }
        ++held;
        return 0;
    }

    void give(Hold hold) {
        bool waited_for = false;
        {
            const std::lock_guard lock(m_mutex);
            --(hold == Hold::brief ? m_brief : m_lasting);
            waited_for = m_waiting != 0;
        }
        // Most descriptors are given back with nobody waiting, which spares the wake-up call.
        if (waited_for)
            m_freed.notify_one();
    }

  private:
    Budget() {
        struct rlimit limit {};
        long most = 1L << 20;
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            most = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, most));
        // At least one, so that a brief descriptor never waits for nothing: its open then fails
        // with the system's own reason.
        m_size = std::max(most - open_below(most) - k_reserve, 1L);
    }

    std::mutex m_mutex;
    std::condition_variable m_freed;
    long m_size = 1;
    long m_brief = 0;
    long m_lasting = 0;
    long m_waiting = 0;  // threads waiting in take()
};

}  // namespace

Descriptor Descriptor::open(int folder, const char* path, int flags, Hold hold, mode_t mode) {
    Descriptor d;
    if (const int error = Budget::instance().take(hold)) {
        d.m_error = error;
        return d;
    }
    do {
        d.m_fd = ::openat(folder, path, flags, mode);
    } while (d.m_fd < 0 && errno == EINTR);
    if (d.m_fd < 0) {
        d.m_error = errno;
        Budget::instance().give(hold);
        return d;
    }
    d.m_hold = hold;
    return d;
}

Descriptor::Descriptor(Descriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_hold(other.m_hold) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_hold = other.m_hold;
    }
    return *this;
}

int Descriptor::close() {
    if (m_fd < 0)
        return 0;
    const int result = ::close(std::exchange(m_fd, -1));
    const int error = result != 0 ? errno : 0;
    Budget::instance().give(m_hold);
    return error;
}

}  // namespace morvane::fs
