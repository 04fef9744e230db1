// Installation settings, port destinations, port output and PrinterReady.
#include "TEMPDIR.h"
#include "PRINTWAIT.h"
#include "SETTINGS.h"

#include <csignal>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test an empty practice folder, a fresh reading of VOSK15.INI and no PDF
// renderer. Settings and the renderer live in the program, not in the fixture, so they outlast a
// test unless they are reset here. A test that needs settings calls Ini, then asks for values,
// ports or readiness.
class SettingsTest : public InTempDir {
protected:
    // The reload must follow the base SetUp: settings are read in the folder the test has just
    // entered, so nothing read for an earlier test stays in force.
    void SetUp() override {
        InTempDir::SetUp();
        ReloadSettings();
    }
    void TearDown() override {
        // A renderer left registered would make pdf: destinations ready in the next test, and
        // PrinterReadyFromTheDestination counts on there being none.
        SetPdfRenderer(nullptr);
        InTempDir::TearDown();
        ReloadSettings();
    }
    // Replaces the whole settings file and rereads it. Without the reload the values already read
    // would still answer. Warnings start afresh too, as the loop over bad PRINTTIMEOUT values
    // shows by finding exactly one each time.
    static void Ini(const std::string& text) {
        Write("VOSK15.INI", text);
        ReloadSettings();
    }
    static std::string Cwd() { return fs::current_path().string(); }
};

TEST_F(SettingsTest, DefaultsWithoutAFile) {
    EXPECT_TRUE(SettingsWarnings().empty());
    EXPECT_EQ(Setting("BACKUPDIR"), "BACKUP");
    // The second argument is the answer for a key that is not set. BACKUPDIR has a default of its
    // own, and ZIP, with neither, gives an empty string.
    EXPECT_EQ(Setting("city", "Springfield"), "Springfield");
    EXPECT_EQ(Setting("ZIP"), "");
    // Port names match in any case, with or without the colon. LPT ports default to a .PRN file
    // and COM ports to .TXT, while a number outside the range, such as Lpt4 or Com0, gives None
    // and an empty path.
    struct Case {
        const char* port;
        Destination::Kind kind;
        const char* path;
    } cases[] = {
        {"Lpt1:", Destination::File, "LPT1.PRN"}, {"LPT1", Destination::File, "LPT1.PRN"},
        {"lpt3:", Destination::File, "LPT3.PRN"}, {"Com2:", Destination::File, "COM2.TXT"},
        {"com4", Destination::File, "COM4.TXT"},  {"Lpt4:", Destination::None, ""},
        {"Com0:", Destination::None, ""},         {"", Destination::None, ""},
    };
    for (const Case& c : cases) {
        Destination d = PortDestination(c.port);
        EXPECT_EQ(d.kind, c.kind) << c.port;
        EXPECT_EQ(d.path, c.path) << c.port;
    }
}

TEST_F(SettingsTest, ParsingCommentsCaseAndBadLines) {
    Ini("# practice settings\r\n"
        "\r\n"
        "  city =  Ann Arbor \r\n"
        "State=MI\n"
        "zip=48104\n"
        "BackupDir = /srv/archives\n"
        "this line has no equals sign\n"
        "COLOR=blue\n"
        "LPT2=printer\n"
        "LPT3=command:lp \"unclosed\n"
        "COM1=file:\n"
        "COM2 = device:/dev/null\n"
        "   # indented comment = not a setting\n"
        "COM3=file:LPT\x01" + std::string(3, '\0') + "1.PRN\n"
        "COM4=command:lp -d a" + std::string(1, '\0') + "b\n"
        "LPT1=pdf:e:\n");
    // Blanks around the key and the value and the CR at the line end are dropped, but the blank
    // inside the value stays.
    EXPECT_EQ(Setting("CITY"), "Ann Arbor");
    EXPECT_EQ(Setting("state"), "MI");
    EXPECT_EQ(Setting("Zip"), "48104");
    EXPECT_EQ(Setting("BACKUPDIR"), "/srv/archives");
    // An unknown key is not stored, only warned about, so the caller's fallback comes back instead
    // of "blue".
    EXPECT_EQ(Setting("COLOR", "none"), "none");

    const std::vector<std::string>& w = SettingsWarnings();
    ASSERT_EQ(w.size(), 8u);
    const char* lines[] = {"line 7:", "line 8:", "line 9:", "line 10:", "line 11:", "line 14:",
                           "line 15:", "line 16:"};
    for (size_t i = 0; i < 8; ++i) EXPECT_NE(w[i].find(lines[i]), std::string::npos) << w[i];
    EXPECT_NE(w[5].find("NUL byte"), std::string::npos) << w[5];
    EXPECT_NE(w[7].find("names no path"), std::string::npos) << w[7];
    // Asking again reports nothing new.
    EXPECT_EQ(SettingsWarnings().size(), 8u);
    EXPECT_EQ(Setting("CITY"), "Ann Arbor");
    EXPECT_EQ(SettingsWarnings().size(), 8u);

    // A rejected destination leaves the default in force.
    EXPECT_EQ(PortDestination("Lpt2:").path, "LPT2.PRN");
    EXPECT_EQ(PortDestination("Lpt3:").kind, Destination::File);
    EXPECT_EQ(PortDestination("Com2:").kind, Destination::Device);
    // A path or a command cut short at a NUL byte is never used.
    EXPECT_EQ(PortDestination("Com3:").path, "COM3.TXT");
    EXPECT_EQ(PortDestination("Com4:").kind, Destination::File);
    // Nor a folder that is only a drive prefix (it would be no folder).
    EXPECT_EQ(PortDestination("Lpt1:").path, "LPT1.PRN");
}

TEST_F(SettingsTest, DestinationKinds) {
    Ini("LPT1=file:out/invoices.prn\n"
        "LPT2=device:/dev/null\n"
        "LPT3=command:lp -d \"office printer\"   -o raw\n"
        "COM1=pdf:PDF\n"
        "COM2=FILE:com2.log\n");
    EXPECT_TRUE(SettingsWarnings().empty());
    Destination d = PortDestination("LPT1:");
    EXPECT_EQ(d.kind, Destination::File);
    EXPECT_EQ(d.path, "out/invoices.prn");
    d = PortDestination("lpt2");
    EXPECT_EQ(d.kind, Destination::Device);
    EXPECT_EQ(d.path, "/dev/null");
    d = PortDestination("Lpt3:");
    EXPECT_EQ(d.kind, Destination::Command);
    // Quotes keep "office printer" together as one argument and are themselves removed; the run of
    // three blanks before -o separates arguments without adding an empty one.
    EXPECT_EQ(d.argv, (std::vector<std::string>{"lp", "-d", "office printer", "-o", "raw"}));
    d = PortDestination("Com1:");
    EXPECT_EQ(d.kind, Destination::Pdf);
    EXPECT_EQ(d.path, "PDF");
    // File names are matched without regard to case, like data files.
    Write("COM2.LOG", "");
    EXPECT_EQ(PortDestination("Com2:").path, "COM2.LOG");
}

TEST_F(SettingsTest, FileDestinationAppends) {
    std::string error;
    // Each pass opens and closes the port anew, so the second open has to add to the file and not
    // empty it.
    for (const char* text : {"first ", "second"}) {
        PortOutput out;
        ASSERT_TRUE(OpenPortOutput("Lpt1:", out, &error)) << error;
        EXPECT_TRUE(PortWrite(out, text));
        EXPECT_TRUE(ClosePortOutput(out, &error)) << error;
    }
    EXPECT_EQ(Read("LPT1.PRN"), "first second");

    Ini("LPT2=device:/dev/full\nLPT3=file:NODIR/x.prn\n");
    PortOutput full;
    // /dev/full opens normally and refuses every write for lack of space, so the failure has to
    // show in PortWrite rather than in the open.
    ASSERT_TRUE(OpenPortOutput("Lpt2:", full, &error)) << error;
    EXPECT_FALSE(PortWrite(full, "x"));
    ClosePortOutput(full, &error);
    PortOutput missing;
    EXPECT_FALSE(OpenPortOutput("Lpt3:", missing, &error));
    EXPECT_NE(error.find("NODIR"), std::string::npos) << error;
    EXPECT_FALSE(OpenPortOutput("Lpt9:", missing, &error));
}

TEST_F(SettingsTest, CommandFedThroughAPipe) {
    Ini("LPT2=command:sh -c \"cat > out.txt\"\n");
    // Readiness is -1 for ready and 0 for not ready.
    EXPECT_EQ(PrinterReady(2), -1);
    PortOutput out;
    std::string error;
    ASSERT_TRUE(OpenPortOutput("Lpt2:", out, &error)) << error;
    // The literal is split after \x1b because E is a hex digit and would be taken into the escape.
    // The length of 10 counts the escape byte, "E bold", CR, LF and form feed.
    EXPECT_TRUE(PortWrite(out, std::string("\x1b" "E bold\r\n\f", 10)));
    EXPECT_TRUE(ClosePortOutput(out, &error)) << error;
    // The file can be read at once only because closing ends the command's input and waits for it
    // to exit.
    EXPECT_EQ(Read("out.txt"), std::string("\x1b" "E bold\r\n\f", 10));
}

TEST_F(SettingsTest, CommandArgumentsAreNotShellText) {
    // Each argument reaches the program as it stands: no shell sees ";".
    Ini("LPT1=command:touch \"a b;touch c\"\n");
    PortOutput out;
    std::string error;
    ASSERT_TRUE(OpenPortOutput("Lpt1:", out, &error)) << error;
    EXPECT_TRUE(ClosePortOutput(out, &error)) << error;
    // A shell would have split this text into two commands and made the files a, b and c; here one
    // file carries the whole text as its name.
    EXPECT_TRUE(fs::exists("a b;touch c"));
    EXPECT_FALSE(fs::exists("c"));
}

TEST_F(SettingsTest, CommandFailures) {
    Ini("LPT1=command:no-such-program-vosk --x\n"
        "LPT2=command:sh -c \"cat >/dev/null; echo jammed >&2; exit 3\"\n"
        "LPT3=command:true\n");
    // Missing: not ready, and cannot be opened.
    EXPECT_EQ(PrinterReady(1), 0);
    PortOutput out;
    std::string error;
    EXPECT_FALSE(OpenPortOutput("Lpt1:", out, &error));
    EXPECT_NE(error.find("no-such-program-vosk"), std::string::npos) << error;

    // A non-zero exit is reported with what the command said.
    ASSERT_TRUE(OpenPortOutput("Lpt2:", out, &error)) << error;
    EXPECT_TRUE(PortWrite(out, "page"));
    // The command reads all its input before it exits with 3, so the write succeeds and only the
    // close can learn of the failure.
    EXPECT_FALSE(ClosePortOutput(out, &error));
    EXPECT_NE(error.find("status 3"), std::string::npos) << error;
    EXPECT_NE(error.find("jammed"), std::string::npos) << error;

    // A command that stops reading: the write fails, the program lives on
    // even with the default action of SIGPIPE in force.
    struct sigaction dfl {}, old {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &old);
    ASSERT_TRUE(OpenPortOutput("Lpt3:", out, &error)) << error;
    bool allWritten = true;
    // One write may still fit in the pipe before the command exits, so up to 64 blocks of 64 KiB,
    // 4 MiB in all, are sent until one is refused.
    for (int i = 0; i < 64 && allWritten; ++i) allWritten = PortWrite(out, std::string(65536, 'x'));
    EXPECT_FALSE(allWritten);
    // The command itself exited with 0, so the close succeeds although a write failed. A caller
    // has to check PortWrite as well.
    EXPECT_TRUE(ClosePortOutput(out, &error)) << error;
    sigaction(SIGPIPE, &old, nullptr);
}

// A command that takes longer than PRINTTIMEOUT allows is stopped and its
// output is a failure that says so: whether it sits without reading what it
// is sent (the pipe full) or never ends.  A quick one is waited for.
TEST_F(SettingsTest, ACommandThatDoesNotEndInItsTimeIsStopped) {
    Ini("LPT1=command:sleep 30\nLPT2=command:sh -c \"cat >/dev/null; sleep 30\"\n"
        "LPT3=command:sh -c \"cat > out.txt\"\nPRINTTIMEOUT=1\n");
    EXPECT_TRUE(SettingsWarnings().empty());
    EXPECT_EQ(PrintTimeoutMs(), 1000);
    // A megabyte is more than the pipe holds and sleep never reads, so the write itself runs out
    // of time. The 100 bytes are taken by cat, and there the close is what meets the limit.
    struct Case {
        const char* port;
        size_t bytes;
        bool written;
    } cases[] = {{"Lpt1:", 1 << 20, false}, {"Lpt2:", 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        PortOutput out;
        std::string error;
        const int64_t start = PrintClockMs();
        ASSERT_TRUE(OpenPortOutput(c.port, out, &error)) << error;
        const pid_t pid = out.pid;
        EXPECT_EQ(PortWrite(out, std::string(c.bytes, 'x')), c.written);
        EXPECT_FALSE(ClosePortOutput(out, &error));
        EXPECT_NE(error.find("did not finish within 1 second"), std::string::npos) << error;
        EXPECT_NE(error.find("PRINTTIMEOUT"), std::string::npos) << error;
        EXPECT_LT(PrintClockMs() - start, 4000) << "stopped when its time was up";
        // Signal 0 only asks whether the process exists. It would still be found if it had been
        // killed but not waited for, so this checks both.
        EXPECT_NE(::kill(pid, 0), 0) << "the command is gone";
    }
    PortOutput out;
    std::string error;
    ASSERT_TRUE(OpenPortOutput("Lpt3:", out, &error)) << error;
    EXPECT_TRUE(PortWrite(out, "page"));
    EXPECT_TRUE(ClosePortOutput(out, &error)) << error;
    EXPECT_EQ(Read("out.txt"), "page");
}

TEST_F(SettingsTest, ThePrintTimeIsSixtySecondsUnlessSetToAWholeNumber) {
    EXPECT_EQ(PrintTimeoutMs(), 60000);
    for (const char* bad : {"0", "-5", "ten", "1.5", "86401"}) {
        Ini(std::string("PRINTTIMEOUT=") + bad + "\n");
        EXPECT_EQ(PrintTimeoutMs(), 60000) << bad;
        ASSERT_EQ(SettingsWarnings().size(), 1u) << bad;
        EXPECT_NE(SettingsWarnings()[0].find("PRINTTIMEOUT"), std::string::npos);
    }
    Ini("printtimeout = 300\n");
    EXPECT_EQ(PrintTimeoutMs(), 300000);
}

TEST_F(SettingsTest, PrinterReadyFromTheDestination) {
    // Default: LPT1.PRN can be created in the practice folder.
    EXPECT_EQ(PrinterReady(1), -1);
    // Only ports 1 to 3 exist, so the numbers on either side are simply not ready.
    EXPECT_EQ(PrinterReady(0), 0);
    EXPECT_EQ(PrinterReady(4), 0);
    Write("RO.PRN", "");
    chmod("RO.PRN", 0444);
    fs::create_directory("ADIR");
    // A file destination needs a folder that exists and a name that can be written: ADIR itself
    // fails, a new file inside it passes. A command is found by bare name or by full path.
    struct Case {
        const char* value;
        int ready;
    } cases[] = {
        {"file:NODIR/x.prn", 0},
        {"file:RO.PRN", 0},
        {"file:ADIR", 0},
        {"file:ADIR/new.prn", -1},
        {"device:/dev/null", -1},
        {"device:/dev/no-such-device", 0},
        {"command:sh", -1},
        {"command:/bin/sh", -1},
        {"command:/no/such/sh", 0},
        {"pdf:PDF", 0},  // no renderer registered
    };
    for (const Case& c : cases) {
        Ini(std::string("LPT3=") + c.value + "\n");
        // Cleared first so that an error left by an earlier step cannot be mistaken for one set by
        // the readiness check.
        SetDosError(0);
        EXPECT_EQ(PrinterReady(3), c.ready) << c.value;
        EXPECT_EQ(DosError(), 0) << c.value;  // the error state is left alone
    }
}

std::string gRendered;
std::string gFolder;
bool CaptureRenderer(const std::string& bytes, const std::string& folder, std::string*) {
    // Assigned, not appended: were the renderer called once per write, only the final "\f" would
    // remain and the comparison in the test would fail.
    gRendered = bytes;
    gFolder = folder;
    return true;
}

TEST_F(SettingsTest, PdfDestinationHandsBytesToTheRenderer) {
    Ini("LPT1=pdf:Invoices\n");
    PortOutput out;
    std::string error;
    // With no renderer registered the open itself fails and gives a reason, before any output is
    // accepted.
    EXPECT_FALSE(OpenPortOutput("Lpt1:", out, &error));
    EXPECT_FALSE(error.empty());

    SetPdfRenderer(CaptureRenderer);
    EXPECT_EQ(PrinterReady(1), -1);
    ASSERT_TRUE(OpenPortOutput("Lpt1:", out, &error)) << error;
    EXPECT_TRUE(PortWrite(out, "\x1b@page one"));
    EXPECT_TRUE(PortWrite(out, "\f"));
    EXPECT_TRUE(ClosePortOutput(out, &error)) << error;
    EXPECT_EQ(gRendered, "\x1b@page one\f");
    EXPECT_EQ(gFolder, "Invoices");
}

TEST_F(SettingsTest, FreeStringSpace) {
    // The variable may be inherited from the environment the tests run in. Each change below takes
    // effect without a reload, and text that is not a number gives the default of 60000 again.
    unsetenv("VOSK_STRING_SPACE");
    EXPECT_EQ(FreeStringSpace(), 60000);
    setenv("VOSK_STRING_SPACE", "1200", 1);
    EXPECT_EQ(FreeStringSpace(), 1200);
    setenv("VOSK_STRING_SPACE", "lots", 1);
    EXPECT_EQ(FreeStringSpace(), 60000);
    // The fixture's TearDown does not touch this variable, so it is removed here.
    unsetenv("VOSK_STRING_SPACE");
}

}  // namespace
