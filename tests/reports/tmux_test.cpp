// A report chosen from the main program's menu in tmux: VOSK15 starts VOSK-1
// (found beside it) with the report's name, the user sends the report to a
// file, and back in the main program the menu works as before.
#include <gtest/gtest.h>

#include "REPORTDATA.h"

namespace {

TEST(ReportFromTheMenu, ClientAddressListToAFile) {
    reportdata::Practice p;
    if (!p.complete) GTEST_SKIP() << "the library has not got the data forms' layouts";
    testkit::Tmux tmux;
    tmux.Start("sh -c " + testkit::Quote("cd " + testkit::Quote(p.dir.path) + " && exec " +
                                         testkit::Quote(testkit::Bin("VOSK15"))));
    ASSERT_TRUE(reportdata::OpenReportsMenu(tmux)) << tmux.Capture();
    tmux.Send("Down");
    tmux.Send("Enter");
    ASSERT_TRUE(tmux.WaitForText("Client Address List......")) << tmux.Capture();
    tmux.Send("Down");
    tmux.Send("Enter");
    // VOSK-1 asks where the report goes.
    ASSERT_TRUE(tmux.WaitForText("Send To File")) << tmux.Capture();
    tmux.Send("Enter");
    ASSERT_TRUE(tmux.WaitForText("Send Report to File:")) << tmux.Capture();
    tmux.Literal("ADDRESS.TXT");
    tmux.Send("Enter");
    ASSERT_TRUE(tmux.WaitForText("Press any Key To Return")) << tmux.Capture();
    tmux.Send("Space");
    // Back in VOSK15: the Reports box is open again, and Esc closes it.
    ASSERT_TRUE(tmux.WaitForText("Invoice........")) << tmux.Capture();
    tmux.Send("Escape");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("Invoice........") == std::string::npos; }))
        << tmux.Capture();
    EXPECT_FALSE(tmux.Dead());

    std::string out = testkit::ReadFile(p.dir / "ADDRESS.TXT");
    size_t adams = out.find("Adams, Mary"), lopez = out.find("Lopez, Ana"), young = out.find("Young, Paul");
    ASSERT_NE(young, std::string::npos) << out;
    EXPECT_LT(adams, lopez);
    EXPECT_LT(lopez, young);
    EXPECT_NE(out.find("Client Address List"), std::string::npos);
    EXPECT_NE(out.find("Dallas        TX 75201"), std::string::npos) << out;
}

}  // namespace
