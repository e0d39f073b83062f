// Several threads on one container: recording, undoing and storing at once must
// neither deadlock nor lose track of a step. Also run under ThreadSanitizer.
#include "support/TestSupport.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/undo/UndoContainer.h>
#include <tarntools/undo/UndoItem.h>
#include <tarntools/undo/UndoItemFactory.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using tarntools::UndoActions;
using tarntools::UndoAttributes;
using tarntools::UndoContainer;

namespace {

// Steps are named by their recording thread and their number in that thread.
using StepName = std::pair<int, int>;

// Written only by code that runs under the undo lock (undoItem, the callback).
std::vector<StepName> undone;
int addsSeen = 0;
int undosSeen = 0;
int storesSeen = 0;

bool countActs(UndoContainer::act_t act)
{
    addsSeen += act == UndoContainer::ACT_ADD;
    undosSeen += act == UndoContainer::ACT_UNDO;
    storesSeen += act == UndoContainer::ACT_STORE;
    return true;
}

class NumberedItem : public tarntools::BaseUndoItem
{
public:
    NumberedItem(int thread, int number) : name_(thread, number) {}
    std::wstring getId() override { return L"Numbered"; }
    void setUndoAttributes(UndoAttributes& attrs) override
    {
        name_ = {std::stoi(attrs["thread"]), std::stoi(attrs["number"])};
    }
    void getUndoAttributes(UndoAttributes& attrs) override
    {
        attrs["thread"] = std::to_wstring(name_.first);
        attrs["number"] = std::to_wstring(name_.second);
    }
    void undoItem() override { undone.push_back(name_); }

private:
    StepName name_;
};

// Runs the jobs on threads of their own and waits for all of them, at most
// the given time. A deadlock cannot be undone from here: the test program ends.
void runAll(const std::vector<std::function<void()>>& jobs, std::chrono::seconds limit)
{
    std::mutex m;
    std::condition_variable cv;
    std::size_t finished = 0;
    std::vector<std::thread> threads;
    for (const auto& job : jobs)
        threads.emplace_back([&, job] {
            job();
            std::lock_guard<std::mutex> lock(m);
            ++finished;
            cv.notify_all();
        });
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, limit, [&] { return finished == jobs.size(); })) {
        std::fprintf(stderr, "threads still running after %s s: deadlock\n", std::to_string(limit.count()).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    lock.unlock();
    for (auto& t : threads)
        t.join();
}

std::wstring wide(const std::string& utf8)
{
    std::wstring w;
    tarnsdll::TarnConvert::UTF8_to_UTF16(utf8, w);
    return w;
}

} // namespace

TEST(UndoConcurrencyTest, RecordersUndoerAndStorerKeepTheStackConsistent)
{
    constexpr int kRecorders = 4;
    constexpr int kPerRecorder = 1500;
    constexpr int kUndos = 1000;
    constexpr int kStores = 15;
    testsupport::TempDir dir;
    const std::string file = dir / "undo.xml";

    UndoContainer c;
    c.setMaxUndo(-1);
    c.installCallback(countActs);
    int undoneByUndo = 0;
    int storedOk = 0;

    std::vector<std::function<void()>> jobs;
    for (int t = 0; t < kRecorders; ++t)
        jobs.push_back([&c, t] {
            for (int n = 0; n < kPerRecorder; ++n)
                c.addUndoItem(std::make_shared<NumberedItem>(t, n));
        });
    jobs.push_back([&] {
        for (int i = 0; i < kUndos; ++i) {
            if (c.undo())
                ++undoneByUndo;
            else
                std::this_thread::yield();
        }
    });
    jobs.push_back([&] {
        for (int i = 0; i < kStores; ++i)
            storedOk += c.storeUndoItems(wide(file));
    });
    runAll(jobs, std::chrono::seconds(60));

    EXPECT_EQ(storedOk, kStores);
    EXPECT_EQ(storesSeen, kStores);
    EXPECT_EQ(undosSeen, undoneByUndo);
    ASSERT_EQ(static_cast<int>(undone.size()), undoneByUndo);
    // Recording while an undo runs is ignored, so some of the steps may be missing.
    EXPECT_LE(addsSeen, kRecorders * kPerRecorder);
    EXPECT_GT(addsSeen, 0);

    // What is left: every accepted step is either undone or still held, once.
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(
        L"Numbered", [] { return std::make_shared<NumberedItem>(-1, -1); });
    ASSERT_TRUE(c.storeUndoItems(wide(file)));
    const auto lint = testsupport::run("xmllint --noout " + testsupport::quote(file));
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const std::vector<StepName> undoneConcurrently = undone;
    undone.clear();
    UndoContainer held;
    held.setMaxUndo(-1);
    ASSERT_TRUE(held.loadUndoItems(wide(file)));
    while (held.undo()) {
    }
    const std::vector<StepName> remaining(undone.rbegin(), undone.rend()); // oldest first

    EXPECT_EQ(static_cast<int>(remaining.size() + undoneConcurrently.size()), addsSeen);
    std::set<StepName> all(remaining.begin(), remaining.end());
    all.insert(undoneConcurrently.begin(), undoneConcurrently.end());
    EXPECT_EQ(static_cast<int>(all.size()), addsSeen) << "a step was undone twice or held after its undo";
    std::vector<int> last(kRecorders, -1);
    for (const StepName& s : remaining) {
        ASSERT_GE(s.first, 0);
        ASSERT_LT(s.first, kRecorders);
        EXPECT_GT(s.second, last[s.first]) << "steps of one thread out of order";
        last[s.first] = s.second;
    }
}

TEST(UndoConcurrencyTest, ContainersShareOneLockWithoutDeadlock)
{
    // While one container undoes (holding the lock), another is recorded on
    // and stored from other threads; undone code records into its own,
    // locked, container.
    struct RecordsWhileUndone : tarntools::BaseUndoItem {
        explicit RecordsWhileUndone(UndoContainer& own) : own_(own) {}
        std::wstring getId() override { return L"RecordsWhileUndone"; }
        void setUndoAttributes(UndoAttributes&) override {}
        void getUndoAttributes(UndoAttributes&) override {}
        void undoItem() override
        {
            own_.addUndoItem(std::make_shared<RecordsWhileUndone>(own_));
            own_.openTransaction(L"ignored");
            own_.closeTransaction();
        }
        UndoContainer& own_;
    };
    testsupport::TempDir dir;
    UndoContainer a, b;
    a.setMaxUndo(-1);
    b.setMaxUndo(50);
    for (int i = 0; i < 2000; ++i)
        a.addUndoItem(std::make_shared<RecordsWhileUndone>(a));
    int undos = 0;
    runAll({[&] {
                while (a.undo())
                    ++undos;
            },
            [&] {
                for (int i = 0; i < 2000; ++i) {
                    b.openTransaction(L"t");
                    b.addUndoItem(std::make_shared<NumberedItem>(0, i));
                    b.closeTransaction();
                }
            },
            [&] {
                for (int i = 0; i < 10; ++i)
                    b.storeUndoItems(wide(dir / "b.xml"));
            }},
           std::chrono::seconds(60));
    EXPECT_EQ(undos, 2000);
    EXPECT_FALSE(a.canUndo());
    EXPECT_FALSE(a.hasOpenTransaction());
    int steps = 0;
    while (b.undo())
        ++steps;
    EXPECT_EQ(steps, 50);
}
