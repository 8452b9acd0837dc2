// Preferences on the real file system, each test in its own temp folder:
// exact round trips, damaged files, leftovers of a crash, real write errors
// and a writer killed mid-save.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// SetUp gives each test a fresh folder and points file_ at prefs.json inside it without creating
// that file, so the test decides whether Prefs starts from nothing, from saved bytes or from
// damage.
class PrefsDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern must be writable and names the real folder
    // only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "prefs.json";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Binary mode keeps the bytes exact for comparisons. A missing file reads as an empty string,
  // just as an empty file does.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The temporary stream is closed at the end of the statement, so a Prefs built on the next line
  // already sees the bytes.
  static void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  }
  // Sorted names of the files in the test folder.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
    std::sort(out.begin(), out.end());
    return out;
  }
  void emptyFolder() {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(PrefsDiskTest, ValuesRoundTripExactlyAndFilesAreDeterministic) {
  const std::vector<std::pair<std::string, int>> ints = {
      {"control", 0}, {"min", INT_MIN}, {"max", INT_MAX}, {"minus", -1},
      {"quote\"back\\slash", 5}, {"caf\xc3\xa9 \xe2\x82\xac", 6}, {"new\nline\x01", 7}};
  // These sit at the edges of the float format: -0 equals 0 under ==, FLT_TRUE_MIN is subnormal,
  // and infinities and NaN have no JSON number form. Hence the bit comparison after loading.
  const std::vector<std::pair<std::string, float>> floats = {
      {"sensibility", 1.0f}, {"tenth", 0.1f}, {"third", 1.f / 3.f}, {"neg_zero", -0.f},
      {"tiny", FLT_TRUE_MIN}, {"small", FLT_MIN}, {"big", FLT_MAX}, {"lowest", -FLT_MAX},
      {"eps", FLT_EPSILON}, {"pow24", 16777216.f}, {"inf", INFINITY}, {"minus_inf", -INFINITY},
      {"nan", NAN}};
  {
    // This Prefs is destroyed before the next one loads, so the values can reach the second object
    // only through the file.
    Prefs prefs(file_);
    for (const auto& [key, value] : ints) prefs.setInt(key, value);
    for (const auto& [key, value] : floats) prefs.setFloat(key, value);
    ASSERT_TRUE(prefs.flush());
  }
  Prefs loaded(file_);
  for (const auto& [key, value] : ints) EXPECT_EQ(loaded.getInt(key), value) << key;
  for (const auto& [key, value] : floats) {
    // NaN never equals itself, and only its being NaN is required, not its sign or payload bits.
    if (std::isnan(value))
      EXPECT_TRUE(std::isnan(loaded.getFloat(key))) << key;
    else
      EXPECT_EQ(std::bit_cast<uint32_t>(loaded.getFloat(key)), std::bit_cast<uint32_t>(value)) << key;
  }
  EXPECT_EQ(Log::count(LogLevel::Warning), 0u);

  // Same contents written in the other order give the same bytes.
  fs::path other = dir_ / "other.json";
  {
    Prefs prefs(other);
    for (auto it = floats.rbegin(); it != floats.rend(); ++it) prefs.setFloat(it->first, it->second);
    for (auto it = ints.rbegin(); it != ints.rend(); ++it) prefs.setInt(it->first, it->second);
  }
  EXPECT_EQ(read(other), read(file_));
  // A whole float must keep its decimal point in the file, and the comma asks for another entry
  // after it.
  EXPECT_NE(read(file_).find("\"sensibility\": 1.0,"), std::string::npos) << read(file_);
}

// Each damaged file: defaults, a warning naming the file and the fault, and
// the file kept beside it, untouched by the next save.
TEST_F(PrefsDiskTest, DamagedFilesAreSetAsideAndDefaultsUsed) {
  struct Case {
    std::string bytes;
    const char* reason;  // part of the warning
  };
  using namespace std::string_literals;
  // Closes "ints" and adds a valid float. A loader that kept the good half of a damaged file would
  // have "sensibility" at 0.5, which the hasKey check below rules out.
  const std::string good_tail = R"(},"floats":{"sensibility":0.5}})";
  // Raw literals do not process escapes, so odd bytes are spliced in from ordinary ones, and the s
  // suffix keeps a NUL from ending the string. The numeric limits are missed narrowly: 2147483648
  // is INT_MAX + 1, and 1e39 lies above FLT_MAX, about 3.4e38.
  const Case cases[] = {
      {"", "the file is empty"},
      {"  \n", "not valid JSON at byte"},
      {"prefs", "not valid JSON"},
      {R"({"version":1,"ints":{"contr)" "\xff" R"(ol":1)" + good_tail, "ill-formed UTF-8"},
      {R"({"version":1,"ints":{")" "\xc0\xaf" R"(":1)" + good_tail, "ill-formed UTF-8"},
      {R"({"version":1,"ints":{"a)" "\0"s R"(":1)" + good_tail, "not valid JSON"},
      {"\xff\xfe{\0\"\0"s, "not valid JSON"},  // UTF-16
      {R"({"version":1,"ints":{"control":"0")" + good_tail,
       R"(ints."control": expected an integer, found a string)"},
      {R"({"version":1,"ints":{},"floats":{"sensibility":"0.5"}})",
       R"(floats."sensibility": expected a number, found a string)"},
      {R"({"version":1,"ints":{"control":1.5)" + good_tail, "found a fractional number"},
      {R"({"version":1,"ints":{"control":2147483648)" + good_tail, "integer out of range"},
      {R"({"version":1,"ints":{},"floats":{"sensibility":1e39}})", "out of float range"},
      {R"({"version":1,"ints":{"control":true)" + good_tail, "found a boolean"},
      {R"({"version":1,"ints":{"control":null)" + good_tail, "found null"},
      {R"({"version":1,"ints":{"control":{"a":1})" + good_tail, "found an object"},
      {R"({"version":1,"ints":[1],"floats":{}})", R"("ints": expected an object, found an array)"},
      {"[1,2]", "the top level: expected an object, found an array"},
      {R"({"version":1,"ints":{"control":0,"control":1)" + good_tail,
       R"(duplicate key ints."control")"},
      {R"({"version":1,"version":1,"ints":{)" + good_tail, R"(duplicate key "version")"},
      {R"({"version":1,"ints":{"sensibility":1)" + good_tail, "both in ints and in floats"},
      {R"({"version":2,"ints":{)" + good_tail, "unsupported version 2"},
      {R"({"version":"1","ints":{)" + good_tail, R"("version": expected an integer)"},
      {R"({"ints":{)" + good_tail, R"(no "version")"},
      {R"({"version":1,"strings":{},"ints":{)" + good_tail, R"(unknown key "strings")"},
      {R"({"version":1,"ints":{)" + good_tail + "x", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Without this the copies of earlier cases would remain, and the name ending in damaged-1
    // expected below would hold for the first case only.
    emptyFolder();
    write(file_, c.bytes);
    Log::clear();
    Prefs prefs(file_);
    EXPECT_FALSE(prefs.hasKey("sensibility"));
    EXPECT_EQ(prefs.getFloat("sensibility"), 0.f);
    EXPECT_TRUE(Log::contains(LogLevel::Warning, file_.string() + " is damaged (")) << Log::lines().back().text;
    EXPECT_TRUE(Log::contains(LogLevel::Warning, c.reason)) << Log::lines().back().text;
    // Loading alone must move the file: prefs.json is already gone here, before anything has been
    // saved.
    EXPECT_EQ(names(), std::vector<std::string>{"prefs.json.damaged-1"});
    prefs.setInt("control", 4);
    ASSERT_TRUE(prefs.flush());
    // The save has created a new prefs.json by now; the copy must still hold the damaged bytes
    // exactly.
    EXPECT_EQ(read(dir_ / "prefs.json.damaged-1"), c.bytes);
    EXPECT_EQ(Prefs(file_).getInt("control"), 4);
  }
}

// Cut anywhere inside the JSON text, the file is damaged; every damaged copy
// is kept under its own name.
TEST_F(PrefsDiskTest, FilesTruncatedAtAnyByteAreDamagedAndEveryCopyIsKept) {
  {
    Prefs prefs(file_);
    prefs.setInt("control", 3);
    prefs.setInt("level", -12);
    prefs.setFloat("sensibility", 0.1f);
    prefs.setFloat("volume", 1e-3f);
  }
  const std::string whole = read(file_);
  // The index of the last content character plus one is the length of the JSON text, so each cut
  // below loses at least the final character.
  const size_t json_end = whole.find_last_not_of(" \n") + 1;  // trailing newline is not content
  // Guards against a loop that tries hardly any cuts because the saved file came out nearly empty.
  ASSERT_GT(json_end, 50u);
  for (size_t cut = 0; cut < json_end; ++cut) {
    write(file_, std::string_view(whole).substr(0, cut));
    Log::clear();
    Prefs prefs(file_);
    ASSERT_FALSE(prefs.hasKey("control")) << "cut at " << cut;
    ASSERT_TRUE(Log::contains(LogLevel::Warning, file_.string() + " is damaged")) << cut;
    // The file has been moved away, so the next round writes a new one and the copies pile up.
    ASSERT_FALSE(fs::exists(file_));
  }
  // Copies are numbered from 1 in the order they were set aside: cut 0 became damaged-1, cut 1
  // became damaged-2, and so on.
  for (size_t cut = 0; cut < json_end; ++cut)
    ASSERT_EQ(read(file_.string() + ".damaged-" + std::to_string(cut + 1)), whole.substr(0, cut));
}

TEST_F(PrefsDiskTest, TempFilesLeftByACrashAreIgnoredAndRemoved) {
  {
    Prefs prefs(file_);
    prefs.setInt("control", 2);
  }
  // One leftover holds half a save and one is empty; both must go without a warning and without
  // replacing the good value 2. settings.json lacks the temp name's prefix and must survive.
  write(dir_ / "prefs.json.tmp-0123456789abcdef-7", R"({"version":1,"ints":{"cont)");
  write(dir_ / "prefs.json.tmp-0123456789abcdef-8", "");
  write(dir_ / "settings.json", "{}");
  Prefs prefs(file_);
  EXPECT_EQ(prefs.getInt("control"), 2);
  EXPECT_EQ(Log::count(LogLevel::Warning), 0u);
  EXPECT_EQ(names(), (std::vector<std::string>{"prefs.json", "settings.json"}));
}

TEST_F(PrefsDiskTest, RealFileSystemReportsWhatFailed) {
  FileSystem& disk = FileSystem::real();
  const fs::path missing = dir_ / "missing";
  const fs::path plain = dir_ / "plain";
  write(plain, "x");
  struct Case {
    const char* name;
    std::function<bool(std::string*)> op;
    std::string reason;
  };
  // /dev/full opens normally and refuses the write itself, which reaches the write step without
  // filling a disk. The other cases use a missing path or a plain file where a folder is needed.
  const Case cases[] = {
      {"disk full", [&](std::string* e) { return disk.writeFileDurably("/dev/full", "abc", e); },
       "write /dev/full: No space left on device (0 of 3 bytes written)"},
      {"no folder", [&](std::string* e) { return disk.writeFileDurably(missing / "f", "abc", e); },
       "open " + (missing / "f").string() + ": No such file or directory"},
      {"rename", [&](std::string* e) { return disk.rename(missing, plain, e); },
       "rename " + missing.string() + ": No such file or directory (to " + plain.string() + ")"},
      {"sync missing", [&](std::string* e) { return disk.syncDirectory(missing, e); },
       "No such file or directory"},
      {"sync a file", [&](std::string* e) { return disk.syncDirectory(plain, e); }, "Not a directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(c.op(&error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  // These calls take no error string; failure shows only as an empty optional or false.
  EXPECT_FALSE(disk.readFile(missing));
  EXPECT_FALSE(disk.readFile(dir_));  // a folder is not a file
  EXPECT_FALSE(disk.remove(missing));
}

// RLIMIT_FSIZE makes the kernel accept only part of a write (a genuine short
// write) and refuse the rest with EFBIG, as a nearly full disk would.
TEST_F(PrefsDiskTest, RealShortWriteLeavesTheOldFileWhole) {
  {
    Prefs prefs(file_);
    prefs.setInt("control", 1);
  }
  const std::string old_bytes = read(file_);
  // The size limit and the ignored signal belong to the child process alone, so the parent can
  // still write files and judge the result.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The temp file can take 40 bytes more than the old file, while a hundred keys need far more,
    // so the write starts and then stops partway. SIGXFSZ is ignored because its default action
    // would kill the child before flush could report the failure.
    limit.rlim_cur = old_bytes.size() + 40;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Prefs prefs(file_);
    for (int i = 0; i < 100; ++i) prefs.setInt("key" + std::to_string(i), i);
    const bool failed = !prefs.flush();
    // The warning must name exactly the limit as the bytes written, which proves a partial write
    // and not one refused from the start.
    const bool partial = Log::contains(LogLevel::Warning, "File too large (" +
                                       std::to_string(limit.rlim_cur) + " of ");
    ::_exit(failed && partial ? 0 : 1);  // skips the destructor's retry
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // False if a signal ended the child; its exit status would then mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail after a partial write";
  EXPECT_EQ(read(file_), old_bytes);
  EXPECT_EQ(names(), std::vector<std::string>{"prefs.json"});
}

// Every filler holds the same counter, so a file mixed from two saves would show unequal values.
constexpr int kFillers = 20;

// The child of the kill test: a game saving every frame, each save telling the
// parent which counter value is now on disk.
[[noreturn]] void saveEveryFrame(const fs::path& file, int report_fd) {
  Prefs prefs(file);
  // Goes on from the value on disk, so the counter grows across runs and a lost save shows as a
  // step back.
  int counter = prefs.getInt("counter");
  for (int frame = 0;; ++frame) {
    ++counter;
    prefs.setInt("counter", counter);
    prefs.setFloat("half", counter * 0.5f);
    for (int i = 0; i < kFillers; ++i) prefs.setInt("filler" + std::to_string(i), counter);
    prefs.setFloat("noise", frame * 1e-3f);
    // The counter is reported only after flush has succeeded, so a number in the pipe is always a
    // finished save. A failed flush reports nothing and the loop goes on.
    if (prefs.flush() && ::write(report_fd, &counter, sizeof counter) != sizeof counter) ::_exit(2);
  }
}

// SIGKILL at a random moment of a save loop: the file is always readable and
// holds the last confirmed save or the one in flight, never a mix.
TEST_F(PrefsDiskTest, KilledWhileSavingLeavesTheLastOrTheNextSave) {
  constexpr int kRuns = 40;
  // The fixed seed repeats the same delays, but scheduling still moves the exact point of the
  // kill.
  std::mt19937 random(20240601);
  int on_disk = 0;  // counter of the file before the run
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      // Never returns, so the child cannot fall through into the parent's half of the test.
      saveEveryFrame(file_, report[1]);
    }
    ::close(report[1]);
    // A failed assertion below must not leave the writer running.
    struct Reaper {
      pid_t pid;
      // Runs on every way out of the loop body, including the return inside a failed ASSERT, and
      // waits so that no zombie stays behind.
      ~Reaper() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      }
    } reaper{child};
    int confirmed = on_disk, value = 0;
    // Wait for one save so every run kills a writer that is really saving.
    ASSERT_EQ(::read(report[0], &value, sizeof value), ssize_t(sizeof value));
    confirmed = value;
    // Between 100 and 15099 microseconds, so that kills land at different steps of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(100 + random() % 15000));
    ::kill(child, SIGKILL);
    int status = 0;
    // The child must be gone, and the parent's own write end closed, before the loop below drains
    // the pipe; only then does read meet end of file and not block.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has been collected and its pid may be reused, so the reaper must not signal it any
    // more.
    reaper.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    while (::read(report[0], &value, sizeof value) == ssize_t(sizeof value)) confirmed = value;
    ::close(report[0]);
    EXPECT_GT(confirmed, on_disk);

    Log::clear();
    Prefs loaded(file_);
    ASSERT_EQ(Log::count(LogLevel::Warning), 0u) << Log::lines().back().text;
    // The kill can fall after the new file is in place but before its report is sent. With 57
    // confirmed, the disk may therefore hold 57 or 58, but nothing else.
    const int counter = loaded.getInt("counter");
    ASSERT_TRUE(counter == confirmed || counter == confirmed + 1)
        << counter << " on disk, " << confirmed << " confirmed";
    ASSERT_EQ(loaded.getFloat("half"), counter * 0.5f);
    for (int i = 0; i < kFillers; ++i) ASSERT_EQ(loaded.getInt("filler" + std::to_string(i)), counter);
    // Checked after loading, since it is the new Prefs that removes a temp file left by the killed
    // writer.
    ASSERT_EQ(names(), std::vector<std::string>{"prefs.json"}) << "temp or damaged files remain";
    // Takes the value on disk, not the confirmed one, because the next child starts counting from
    // there.
    on_disk = counter;
  }
  // The counter carries through all runs, so its last value shows how much saving the test really
  // did.
  RecordProperty("saves", on_disk);
}

}  // namespace
}  // namespace engine
