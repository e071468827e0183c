#include "StandIn.h"

#include "support/SourceLine.h"
#include "util/UniqueHandle.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

// The address library's publication lock, as games of one version and store meet it: a holder
// that never lets go, a lock left by a game that ended, and a game held in its fatal message box.
namespace
{
namespace fs = std::filesystem;

// The lock every loader holds while it looks for the published table and, finding none,
// publishes it: named after the mapping, for the whole logon session.
class PublicationLock : public testing::Test
{
  protected:
    static constexpr auto kBound = std::chrono::seconds(5);
    static constexpr const char* kPatched =
        "game after: PlayerNameAndAddressGetter byte 2 returns 2";

    // The warning of a loader that gave up waiting, as a record of its log.
    static std::string warning_record()
    {
        return "[SFSE] [warning] [SharedMapping.cpp:" +
               std::to_string(
                   source_line(source_file(L"src/REL/SharedMapping.cpp"), "gave up waiting")) +
               "] gave up waiting for the address library's publication lock after 5 seconds; "
               "loading without it";
    }
    static long warnings(const std::vector<std::string>& records)
    {
        return std::count(records.begin(), records.end(), warning_record());
    }
    static bool patching_done(const std::vector<std::string>& records)
    {
        return !records.empty() &&
               records.back().ends_with("[HandleOnPostDataLoad] patching done.");
    }

    // The lock of a Microsoft Store game, as a game folder is one; this handle keeps it in being.
    const unique_handle lock_{
        CreateMutexW(nullptr, FALSE, (mapping_name(false) + L"-publishing").c_str())};

    // Takes the lock on a thread of its own and keeps it until `let_go` is set, or a minute has
    // passed, so that a game that waits without a bound ends this test late, not never.
    std::thread hold_lock(HANDLE let_go) const
    {
        const unique_handle taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread holder(
            [this, taken = taken.get(), let_go]
            {
                WaitForSingleObject(lock_.get(), INFINITE);
                const mutex_release held(lock_.get());
                SetEvent(taken);
                WaitForSingleObject(let_go, 60'000);
            });
        WaitForSingleObject(taken.get(), INFINITE);
        return holder;
    }

    // Takes the lock on a thread that then ends holding it, as a game that crashes in its load.
    void abandon_lock() const
    {
        std::thread([this] { WaitForSingleObject(lock_.get(), INFINITE); }).join();
    }
};

// The name of an event of this test process that games wait for.
std::wstring event_name(std::wstring_view purpose)
{
    return L"corbelwick-" + std::wstring(purpose) + L"-" + std::to_wstring(GetCurrentProcessId());
}

// An event games wait for, set when it goes or a minute after it was made, whichever comes first:
// made after the games, it goes before the test waits for them to end, and a game that waits in
// vain for something else ends late, not never.
class Release
{
  public:
    explicit Release(const std::wstring& name)
        : event_(CreateEventW(nullptr, TRUE, FALSE, name.c_str()))
    {
        CreateTimerQueueTimer(
            &timer_, nullptr, [](void* event, BOOLEAN) { SetEvent(event); }, event_.get(), 60'000,
            0, WT_EXECUTEONLYONCE);
    }
    ~Release()
    {
        DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
        SetEvent(event_.get());
    }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

    void set() const { SetEvent(event_.get()); }

  private:
    unique_handle event_;
    HANDLE timer_ = nullptr;
};

TEST_F(PublicationLock, AHolderThatNeverLetsGoDelaysAGameByTheBoundAtMost)
{
    const unique_handle let_go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto holder = hold_lock(let_go.get());
    const GameFolder game;
    const auto started = std::chrono::steady_clock::now();
    const auto run = game.run({L"--language", L"fr"});
    const auto waited = std::chrono::steady_clock::now() - started;
    SetEvent(let_go.get());
    holder.join();

    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_TRUE(reported(run.output, kPatched)) << run.output;
    const auto logged = log_records();
    EXPECT_TRUE(patching_done(logged));
    EXPECT_EQ(warnings(logged), 1);
    // It waited the bound, and a game start beside it.
    EXPECT_GE(waited, kBound);
    EXPECT_LT(waited, kBound + std::chrono::seconds(10));
}

// The game that takes over a lock left by a game that ended holding it lets go of it like any
// holder: the other game, started with it and waiting behind it while it keeps running, is not
// held to the bound.
TEST_F(PublicationLock, ALockLeftByAGameThatEndedIsTakenOverAndReleased)
{
    abandon_lock();
    const GameFolder first;
    const GameFolder second;
    const auto exit_name = event_name(L"exit");
    const std::vector<std::wstring> arguments{L"--language", L"fr", L"--debugger", L"--hold",
                                              exit_name};
    const auto started = std::chrono::steady_clock::now();
    auto one = first.start(arguments);
    auto other = second.start(arguments);
    const Release exit_games(exit_name);
    ASSERT_TRUE(one.wait_for_line("host: holding"));
    ASSERT_TRUE(other.wait_for_line("host: holding"));
    // Both loaded while both run: neither waited for the other to end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kBound);
    exit_games.set();
    for (auto* game : {&one, &other})
    {
        const auto run = game->finish();
        EXPECT_EQ(run.exit_code, 0u) << run.output;
        EXPECT_TRUE(reported(run.output, kPatched)) << run.output;
        const auto logged = debugger_records(run.output);
        EXPECT_TRUE(patching_done(logged)) << run.output;
        EXPECT_EQ(warnings(logged), 0) << run.output;
    }
}

// A game whose address library ends it in the fatal path shows its message box, which a player
// may leave open for as long as they like: meanwhile another game loads without waiting for it.
TEST_F(PublicationLock, AGameInItsFatalMessageBoxDoesNotHoldAnotherBack)
{
    const std::vector<std::vector<std::wstring>> damages{
        {L"--library-count", L"0"},
        {L"--library-count", L"500004"}, // more entries than the file holds
        {L"--duplicate", L"113039"},
        // Changed, or unreadable, while its entries are read: the mapping was made and is half
        // filled, and must go with the load that made it.
        {L"--change-library", L"cut"},
        {L"--change-library", L"fail"},
    };
    for (const auto& damage : damages)
    {
        SCOPED_TRACE(fs::path(damage[0] + L" " + damage[1]).string());
        const GameFolder broken;
        const GameFolder good;
        const auto close_name = event_name(L"close-box");
        auto arguments = damage;
        arguments.insert(arguments.end(),
                         {L"--language", L"fr", L"--hold-message-box", close_name});
        auto held = broken.start(arguments);
        const Release close_box(close_name);
        ASSERT_TRUE(held.wait_for_line("host: message box held"));

        const auto started = std::chrono::steady_clock::now();
        const auto run = good.run({L"--language", L"fr", L"--debugger"});
        const auto waited = std::chrono::steady_clock::now() - started;
        close_box.set();
        const auto broken_run = held.finish();

        EXPECT_EQ(broken_run.exit_code, 1u) << broken_run.output;
        EXPECT_TRUE(message_box(broken_run.output)) << broken_run.output;
        if (damage[0] == L"--change-library")
        {
            EXPECT_TRUE(reported(broken_run.output, "address library changed under the reader"))
                << broken_run.output;
        }
        EXPECT_EQ(run.exit_code, 0u) << run.output;
        EXPECT_TRUE(reported(run.output, kPatched)) << run.output;
        const auto logged = debugger_records(run.output);
        EXPECT_TRUE(patching_done(logged)) << run.output;
        EXPECT_EQ(warnings(logged), 0) << run.output;
        EXPECT_LT(waited, kBound);
    }
}
} // namespace

namespace
{
// The lock's name held by an object of another kind, or by a lock the game may not open: the game
// loads without the lock, and its log says so once.
TEST(PublicationLockName, TakenOrDeniedIsLoadedWithoutAndSaidOnce)
{
    const auto name = mapping_name(false) + L"-publishing";
    // A descriptor that grants no one anything: an empty access list.
    ACL empty;
    ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE));
    SECURITY_ATTRIBUTES nobody{sizeof nobody, &descriptor, FALSE};
    const struct
    {
        const char* what;
        std::function<HANDLE()> make;
        DWORD error;
    } cases[] = {
        {"an event", [&] { return CreateEventW(nullptr, TRUE, FALSE, name.c_str()); },
         ERROR_INVALID_HANDLE},
        {"a mapping",
         [&] {
             return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                                       name.c_str());
         },
         ERROR_INVALID_HANDLE},
        {"a lock no one may open", [&] { return CreateMutexW(&nobody, FALSE, name.c_str()); },
         ERROR_ACCESS_DENIED},
    };
    const auto line =
        source_line(source_file(L"src/REL/SharedMapping.cpp"), "cannot open the address");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const unique_handle holder(c.make());
        ASSERT_TRUE(holder);
        const GameFolder game;

        const auto run = game.run({L"--language", L"fr"});

        EXPECT_EQ(run.exit_code, 0u) << run.output;
        EXPECT_TRUE(reported(run.output, "game after: PlayerNameAndAddressGetter byte 2 returns 2"))
            << run.output;
        const auto logged = log_records();
        const auto warning = fmt::format("[SFSE] [warning] [SharedMapping.cpp:{}] cannot open the "
                                         "address library's publication lock (Windows error {}); "
                                         "loading without it",
                                         line, c.error);
        EXPECT_EQ(std::count(logged.begin(), logged.end(), warning), 1) << run.output;
    }
}
} // namespace
