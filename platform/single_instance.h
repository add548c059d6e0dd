// One running copy of a program per user. The first start listens on a
// socket in the user's runtime folder; a later start finds it, asks it to
// bring its windows to the front, and ends. A lock held for the first
// copy's lifetime settles a race between two starts and outlives no crash:
// the system lets go of it when the process ends, however it ends. No
// session bus is needed.
//
// The meeting comes before the toolkit starts: a later start does nothing
// but meet, so that nothing but the meeting, which is bounded in time, can
// keep it from ending. The first copy answers once its loop runs.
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

    // name: the program's, as in its socket's file name. Needs no
    // application object; a later start has its answer, or has said on
    // stderr why there is none, within about 10 seconds.
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role role() const { return role_; }

    // In the first copy, once the application object exists: later starts
    // are answered from its loop from then on, and wait for it till then.
    void AnswerLaterStarts();

private:
    struct Listener;
    Role role_ = Role::First;
    int lock_ = -1;
    std::unique_ptr<Listener> listener_;
};

}  // namespace platform
