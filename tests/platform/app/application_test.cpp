// Application services: which addresses may be opened and how they reach the handler,
// reachability override, quit, settings with refused values, and pause notifications.
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace hl {
namespace {

// Drives an Application through its public calls and checks both the results and the exact
// warnings that log_ captures. The plain fixture leaves the open mode at its default and reads
// accepted addresses back from openedUrls(). LaunchTest builds on it, switches to Launch mode and
// puts its own xdg-open script on PATH, so an address travels through a real process and comes
// back in a file. Console logging is off while a test runs and is turned on again afterwards.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() { SetLogConsole(false); }
  ~ApplicationTest() override { SetLogConsole(true); }
  // Declared before app_, so it exists before the application is built and outlives it.
  LogCapture log_;
  Application app_;
};

TEST_F(ApplicationTest, OpensOnlyWellFormedWebAndMailAddresses) {
  // Scheme and host may be in either case, and so may the mailto query keys: "To" and "cc" both
  // pass.
  const char* accepted[] = {
      "https://example.com",
      "HTTPS://Example.COM/Path?q=1&r=two#frag",
      "http://127.0.0.1:8080/x",
      "http://[::1]:80/",
      "https://play.example/store/apps/details?id=com.homelife.game",
      "mailto:help@homelife.example?subject=Hi%20there",
      "MailTo:help@homelife.example",
      "mailto:help@homelife.example?To=b@homelife.example&cc=c@x.example&bcc=d@x.example&body=Hi&Subject=x",
      // Shell syntax is harmless here: no shell ever sees it (see the launch test).
      "https://example.com/a;b$(reboot)&c='d'",
  };
  // Each entry is meant to break one rule: the scheme, the "//" after it, the host or port, the
  // characters allowed, the percent escapes, or the mailto query keys. "%61ttach" is "attach" with
  // its first letter escaped, so an escaped key must not pass either.
  const char* refused[] = {
      "",
      "javascript:alert(1)",
      "JavaScript://example.com/%0aalert(1)",
      "file:///etc/passwd",
      "ftp://example.com/",
      "data:text/html,hi",
      "intent://scan/#Intent;scheme=zxing;end",
      "example.com",
      "https:example.com",
      "https://",
      "http://x; rm -rf /",
      "https://example.com/\n",
      "https://example.com/\tx",
      "https://exa mple.com",
      "https://example.com/\xc3\xa9",
      "https://example.com/\"x\"",
      "https://example.com/<script>",
      "https://example.com/a|b",
      "https://example.com/`id`",
      "https://example.com\\@evil.example",
      "https://bank.example@evil.example/",
      "https://-x.example/",
      "https://x_y.example/",
      "http://example.com:99999/",
      "http://example.com:/",
      "http://[::1/",
      "https://example.com/%zz",
      "https://example.com/%4",
      "https://example.com/[x]",
      "mailto:",
      // A mail client may attach a local file, or take any other header, from the query.
      "mailto:help@homelife.example?attach=/home/user/.ssh/id_rsa",
      "mailto:help@homelife.example?subject=Hi&Attachment=~/.local/share/homelife/settings.json",
      "mailto:help@homelife.example?%61ttach=/etc/passwd",
      "mailto:help@homelife.example?subject=x&&from=boss@homelife.example",
  };
  for (const char* url : accepted) {
    // UrlRefusal gives the reason for a refusal, so no value means the address may be opened.
    EXPECT_EQ(std::nullopt, UrlRefusal(url)) << url;
    EXPECT_TRUE(app_.OpenURL(url)) << url;
  }
  // This loop runs apart from the OpenURL loop, yet the warning count below has room for one
  // warning per OpenURL call only, so UrlRefusal itself must not log.
  for (const char* url : refused) EXPECT_NE(std::nullopt, UrlRefusal(url)) << url;
  for (const char* url : refused) EXPECT_FALSE(app_.OpenURL(url)) << url;

  // The prefix is 20 characters long, so this address is 20 over the limit. Cut to exactly
  // kMaxUrlLength it is accepted: the limit is inclusive.
  std::string tooLong = "https://example.com/" + std::string(kMaxUrlLength, 'a');
  EXPECT_FALSE(app_.OpenURL(tooLong));
  EXPECT_TRUE(app_.OpenURL(tooLong.substr(0, kMaxUrlLength)));

  // The extra one is the shortened long address. This is an ASSERT because the loop below indexes
  // the list.
  ASSERT_EQ(std::size(accepted) + 1, app_.openedUrls().size());
  // Addresses are recorded as given, in order, with their upper and lower case untouched.
  for (size_t i = 0; i < std::size(accepted); ++i) EXPECT_EQ(accepted[i], app_.openedUrls()[i]);
  // One warning for each refused address, plus one for tooLong.
  EXPECT_EQ(std::size(refused) + 1, log_.Count(LogLevel::Warning));
}

TEST_F(ApplicationTest, RefusalWarningNamesTheAddressOnOneLine) {
  EXPECT_FALSE(app_.OpenURL("javascript:alert(1)"));
  EXPECT_FALSE(app_.OpenURL("https://example.com/\nSet-Cookie: x"));
  // The line feed shows up as the four characters \x0a, so text from an address cannot begin a log
  // line of its own.
  EXPECT_EQ((std::vector<std::string>{
                "OpenURL refused \"javascript:alert(1)\": the scheme \"javascript\" is not allowed",
                "OpenURL refused \"https://example.com/\\x0aSet-Cookie: x\": it contains a "
                "control character"}),
            log_.texts(LogLevel::Warning));
  EXPECT_TRUE(app_.openedUrls().empty());
}

// Stands in for the desktop handler on PATH and writes what it was given.
class LaunchTest : public ApplicationTest {
 protected:
  LaunchTest() {
    // getenv returns null when PATH is not set, and a std::string must not be built from null.
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    out_ = dir_ / "argv.txt";
    // The script writes the argument count and then each argument on its own line. It writes to a
    // .tmp file and renames it, so argv.txt appears only once it is complete; WaitForOutput relies
    // on that because it only checks that the file exists.
    test::WriteFile(dir_ / "bin" / "xdg-open",
                    "#!/bin/sh\n"
                    "printf '%s\\n' \"$#\" \"$@\" > \"" +
                        out_.string() +
                        ".tmp\"\n"
                        "mv \"" +
                        out_.string() + ".tmp\" \"" + out_.string() + "\"\n");
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(dir_ / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    app_.setOpenMode(Application::OpenMode::Launch);
  }
  // PATH belongs to the whole process, so it is put back for the tests that run after this one.
  ~LaunchTest() override { setenv("PATH", oldPath_.c_str(), 1); }

  std::string WaitForOutput() {
    // The handler runs in its own time, so this polls: 500 rounds of 10 ms, about 5 s at most.
    for (int i = 0; i < 500 && !std::filesystem::exists(out_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return test::ReadFile(out_);
  }

  test::TempDir dir_;
  std::filesystem::path out_;
  std::string oldPath_;
};

TEST_F(LaunchTest, HandlerGetsTheAddressAsOneArgument) {
  setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  const std::string url = "https://example.com/a;b$(touch+pwned)&c='d'*!#x";
  ASSERT_EQ(std::nullopt, UrlRefusal(url)) << "the case must reach the handler";
  EXPECT_TRUE(app_.OpenURL(url));
  // The count 1 shows that the address was not split. A shell would have cut it at ';' and run the
  // part in $( ).
  EXPECT_EQ("1\n" + url + "\n", WaitForOutput());
  EXPECT_EQ(std::vector<std::string>{url}, app_.openedUrls());
  EXPECT_EQ(0u, log_.Count(LogLevel::Warning));
}

TEST_F(LaunchTest, MissingHandlerIsAWarningNotACrash) {
  // PATH holds nothing but a missing directory, so no xdg-open can be found.
  setenv("PATH", (dir_ / "nothing-here").c_str(), 1);
  EXPECT_FALSE(app_.OpenURL("https://example.com/"));
  // An address whose handler did not start is not recorded as opened.
  EXPECT_TRUE(app_.openedUrls().empty());
  ASSERT_EQ(1u, log_.Count(LogLevel::Warning));
  // Position 0 means the warning starts with this text; the reason that follows it is left open.
  EXPECT_EQ(0u, log_.texts(LogLevel::Warning)[0].find(
                    "OpenURL could not start xdg-open for \"https://example.com/\": "));
}

TEST_F(ApplicationTest, ReachabilityOverrideWinsUntilCleared) {
  using R = NetworkReachability;
  for (R r : {R::NotReachable, R::ReachableViaCarrierDataNetwork, R::ReachableViaLocalAreaNetwork}) {
    app_.overrideReachability(r);
    EXPECT_EQ(r, app_.internetReachability());
  }
  app_.overrideReachability(std::nullopt);
  // The real state depends on the machine, so it is compared with a fresh probe and not with a
  // fixed value.
  EXPECT_EQ(Application::ProbeReachability(), app_.internetReachability());

  // Names match in either case, as short words or as the full enumerator name. An unknown or empty
  // text gives no value instead of a default.
  struct Case {
    const char* text;
    std::optional<R> value;
  } cases[] = {
      {"none", R::NotReachable},
      {"LAN", R::ReachableViaLocalAreaNetwork},
      {"carrier", R::ReachableViaCarrierDataNetwork},
      {"reachablevialocalareanetwork", R::ReachableViaLocalAreaNetwork},
      {"NotReachable", R::NotReachable},
      {"wifi", std::nullopt},
      {"Up", R::ReachableViaLocalAreaNetwork},
      {"down", R::NotReachable},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, ParseNetworkReachability(c.text)) << c.text;
}

TEST_F(ApplicationTest, SettingsKeepSaneValues) {
  EXPECT_FALSE(app_.quitRequested());
  app_.Quit();
  EXPECT_TRUE(app_.quitRequested());

  EXPECT_FALSE(app_.isMobilePlatform());
  app_.setMobilePlatform(true);
  EXPECT_TRUE(app_.isMobilePlatform());

  EXPECT_EQ(-1, app_.targetFrameRate());
  app_.setTargetFrameRate(60);
  EXPECT_EQ(60, app_.targetFrameRate());
  // A refused rate does not keep the earlier 60; it falls back to -1, the platform default.
  app_.setTargetFrameRate(0);
  EXPECT_EQ(-1, app_.targetFrameRate());

  EXPECT_EQ(Application::kSystemSetting, app_.sleepTimeout());
  app_.setSleepTimeout(Application::kNeverSleep);
  EXPECT_EQ(Application::kNeverSleep, app_.sleepTimeout());
  // Unlike the frame rate, a refused time-out leaves the previous value in place.
  app_.setSleepTimeout(-7);
  EXPECT_EQ(Application::kNeverSleep, app_.sleepTimeout());
  app_.setSleepTimeout(30);
  EXPECT_EQ(30, app_.sleepTimeout());

  EXPECT_EQ("com.homelife.game", app_.identifier());
  app_.setIdentifier("com.homelife.beta");
  EXPECT_EQ("com.homelife.beta", app_.identifier());
  // Both refused identifiers leave the last good one, and each logs its own warning.
  app_.setIdentifier("com.x&y=1");
  app_.setIdentifier("");
  EXPECT_EQ("com.homelife.beta", app_.identifier());

  // Four refusals give four warnings in call order; the accepted changes log none.
  EXPECT_EQ((std::vector<std::string>{
                "Target frame rate 0 is not allowed; use -1 (platform default) or a positive rate",
                "Sleep time-out -7 is not allowed; use seconds above 0, -1 (never) or -2 (system)",
                "Application identifier \"com.x&y=1\" refused: use letters, digits, '.', '_' "
                "and '-'",
                "Application identifier \"\" refused: use letters, digits, '.', '_' and '-'"}),
            log_.texts(LogLevel::Warning));
}

TEST_F(ApplicationTest, PauseListenerHearsChangesOnly) {
  std::vector<bool> heard;
  app_.NotifyPause(true);  // no listener yet: only the state changes
  EXPECT_TRUE(app_.paused());
  app_.setPauseListener([&](bool p) { heard.push_back(p); });
  // Already paused, so the listener is not called. The same goes for the second false below, which
  // is why four calls leave only {false, true}.
  app_.NotifyPause(true);
  app_.NotifyPause(false);
  app_.NotifyPause(false);
  app_.NotifyPause(true);
  EXPECT_EQ((std::vector<bool>{false, true}), heard);
  EXPECT_TRUE(app_.paused());

  // A listener may replace itself while it runs.
  int calls = 0;
  app_.setPauseListener([&](bool) {
    ++calls;
    // This replaces the stored function while it is still running, so NotifyPause must not depend
    // on the stored copy after the call.
    app_.setPauseListener(nullptr);
  });
  // Both calls change the state, but the listener removed itself during the first, so the count
  // stays at 1.
  app_.NotifyPause(false);
  app_.NotifyPause(true);
  EXPECT_EQ(1, calls);
}

}  // namespace
}  // namespace hl
