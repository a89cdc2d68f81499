/*
 * Tests delivery of named notifications to handlers registered under an observer's address, with
 * or without a sender to filter by. The handlers append to `calls_`, so most tests compare the
 * exact order of delivery. Several change the registrations while a post is under way: a removal
 * counts at once, an addition only from the next post. The last tests cover the shared default
 * centre and use from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Object.h"

namespace {

using platform::NotificationCenter;
using platform::ObjectId;

class NotificationCenterTest : public ::testing::Test {
 protected:
  // Observers are identified by address only; these give distinct ones.
  int a_ = 0, b_ = 0, c_ = 0, d_ = 0;
  int sender1_ = 0, sender2_ = 0;
  NotificationCenter center_;
  std::vector<std::string> calls_;

  // The label is captured by value because the handler outlives this call. The handler also keeps
  // `this`, so it must not run after the fixture has gone.
  NotificationCenter::Handler record(std::string label) {
    return [this, label](const platform::Notification&) { calls_.push_back(label); };
  }
};

TEST_F(NotificationCenterTest, DeliversToMatchingNameAndSenderInRegistrationOrder) {
  center_.addObserver(&a_, "n", record("a"));
  center_.addObserver(&b_, "n", record("b from 1"), &sender1_);
  center_.addObserver(&c_, "other", record("c"));
  center_.addObserver(&d_, "n", record("d"));

  center_.post("n", &sender1_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "b from 1", "d"}));

  calls_.clear();
  center_.post("n", &sender2_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "d"}));

  calls_.clear();
  center_.post("n", nullptr);  // no sender matches only the unfiltered observers
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "d"}));

  calls_.clear();
  // Ends the observer's registration without naming the notification; the others keep their order.
  center_.removeObserver(&a_);
  center_.post("n", &sender1_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"b from 1", "d"}));
}

TEST_F(NotificationCenterTest, HandlerSeesNameAndSender) {
  platform::Notification seen;
  center_.addObserver(&a_, "n", [&](const platform::Notification& n) { seen = n; });
  center_.post("n", &sender2_);
  EXPECT_EQ(seen.name, "n");
  EXPECT_EQ(seen.object, &sender2_);
}

TEST_F(NotificationCenterTest, ObserverRemovingItselfDuringPostEndsAllItsRegistrations) {
  // `a` is registered twice: removing itself in the first call must skip the second one.
  center_.addObserver(&a_, "n", [this](const platform::Notification&) {
    calls_.push_back("a");
    center_.removeObserver(&a_);
  });
  center_.addObserver(&b_, "n", record("b"));
  center_.addObserver(&a_, "n", record("a again"));

  // "a again" was registered when the post began and is skipped all the same, so each registration
  // must be checked again just before its turn.
  center_.post("n", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "b"}));

  calls_.clear();
  center_.post("n", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"b"}));
}

TEST_F(NotificationCenterTest, ObserverRemovedByAnotherDuringPostIsNotCalledInThatPost) {
  // `c_` stands behind both others, so its registration is gone before its turn comes. `b_`,
  // between them, must not be skipped by the removal.
  center_.addObserver(&a_, "n", [this](const platform::Notification&) {
    calls_.push_back("a");
    center_.removeObserver(&c_);
  });
  center_.addObserver(&b_, "n", record("b"));
  center_.addObserver(&c_, "n", record("c"));
  center_.post("n", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "b"}));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringPostIsCalledFromTheNextPostOn) {
  center_.addObserver(&a_, "n", [this](const platform::Notification&) {
    calls_.push_back("a");
    // True only in the first call, since `calls_` is not cleared between the posts. Without it the
    // second post would register `b_` again.
    if (calls_.size() == 1) {
      center_.addObserver(&b_, "n", record("b"));
    }
  });
  center_.post("n", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a"}));
  center_.post("n", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(NotificationCenterTest, PostFromInsideAHandlerIsDeliveredBeforeItReturns) {
  center_.addObserver(&a_, "outer", [this](const platform::Notification&) {
    calls_.push_back("outer begins");
    // Delivered on the spot, not queued: "inner" lands between the two entries of the outer
    // handler.
    center_.post("inner", nullptr);
    calls_.push_back("outer ends");
  });
  center_.addObserver(&b_, "inner", record("inner"));
  center_.post("outer", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
}

TEST_F(NotificationCenterTest, HandlerOwningTheLastReferenceToItsStateMayRemoveItself) {
  // The handler's captures die when it is removed; the call in progress must not notice.
  auto state = std::make_shared<std::string>("alive");
  std::string seen;
  center_.addObserver(&a_, "n", [this, state, &seen](const platform::Notification&) {
    // Removed first and read afterwards, on purpose: the centre has to keep the running handler
    // alive until it returns.
    center_.removeObserver(&a_);
    seen = *state;
  });
  // Leaves the registered handler as the only owner of the text. A reference kept here would hide
  // a handler destroyed too early.
  state.reset();
  center_.post("n", nullptr);
  EXPECT_EQ(seen, "alive");
}

TEST(DefaultNotificationCenter, IsOneCentreAndForgetsDestroyedObjects) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
  int calls = 0;
  {
    // Leaving the inner scope destroys the observer, and that alone must end its registration: the
    // second post would otherwise raise `calls` to 2. The name is particular to this test because
    // the default centre is shared by the whole process.
    platform::Object observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, "DefaultNotificationCenter.test",
        [&](const platform::Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("DefaultNotificationCenter.test", nullptr);
  }
  NotificationCenter::defaultCenter().post("DefaultNotificationCenter.test", nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterThreads, ConcurrentPostsAddsAndRemovalsDeliverEveryOwnPost) {
  NotificationCenter center;
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::atomic<int> sharedCalls{0};
  // One plain `int` for each thread, whose address also serves as the observer. No lock is needed,
  // since only the owning thread posts the name that counts it. The vector has its full size from
  // the start, so the addresses stay valid.
  std::vector<int> ownCalls(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string own = "own" + std::to_string(t);
      int* const self = &ownCalls[static_cast<std::size_t>(t)];
      center.addObserver(self, own, [self](const platform::Notification&) { ++*self; });
      for (int round = 0; round < kRounds; ++round) {
        // A local on each thread's own stack, so its address differs between threads alive at the
        // same time, and the removal below touches only this thread's registration.
        const int churn = 0;
        center.addObserver(&churn, "shared", [&](const platform::Notification&) { ++sharedCalls; });
        center.post("shared", nullptr);
        center.post(own, nullptr);
        center.removeObserver(&churn);
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const int calls : ownCalls) {
    EXPECT_EQ(calls, kRounds);
  }
  // Each thread's own shared registration is live during its own shared post.
  EXPECT_GE(sharedCalls.load(), kThreads * kRounds);
}

}  // namespace
