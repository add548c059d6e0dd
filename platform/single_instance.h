// One running copy of a program per user. The first start listens on a
// socket in the user's runtime folder; a later start finds it, asks it to
// bring its windows to the front, and ends. A lock held for the first
// copy's lifetime settles a race between two starts and outlives no crash:
// the system lets go of it when the process ends, however it ends. No
// session bus is needed.
#pragma once
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
public:
    enum class Role {
        First,      // no other copy: this one runs and answers later starts
        Handed,     // another copy runs and has been asked to come to the front
        Unanswered  // another copy holds the lock but did not answer in time
    };

    // name: the program's, as in its socket's file name. Needs the
    // application object, whose loop answers later starts.
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role role() const { return role_; }

private:
    struct Listener;
    Role role_ = Role::First;
    int lock_ = -1;
    std::unique_ptr<Listener> listener_;
};

}  // namespace platform
