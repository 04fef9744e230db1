// The user guide's pictures: make-docs.sh draws every shot of docs/shots
// from the programs as they are built now, and each picture must be the one
// in docs/images, so the guide never shows a screen the programs no longer
// have.  When a screen changes on purpose, "make docs" draws the pictures
// again.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/TESTKIT.h"

namespace {

const std::string kSource = VOSK_SOURCE_DIR;

// The pixels of a PNG file, with its size in front; empty when unreadable.
std::string Pixels(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    std::string out;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        out = std::to_string(w) + "x" + std::to_string(h) + ":";
        for (int y = 0; y < h; ++y) out.append(reinterpret_cast<const char*>(data + y * stride), w * 4);
    }
    cairo_surface_destroy(s);
    return out;
}

TEST(DocsPictures, EveryShotDrawsThePictureTheGuideShows) {
    testkit::TempDir out;
    int status = -1;
    std::string log = testkit::Shell("DOCS_IMAGES=" + testkit::Quote(out.path) + " VOSK_BIN=" +
                                         testkit::Quote(testkit::BinDir()) + " sh " +
                                         testkit::Quote(kSource + "/scripts/make-docs.sh") + " 2>&1",
                                     &status);
    ASSERT_EQ(status, 0) << log;
    std::vector<std::string> made = testkit::Lines(log);
    ASSERT_FALSE(made.empty());
    for (const std::string& path : made) {
        std::string name = path.substr(path.rfind('/') + 1);
        SCOPED_TRACE(name);
        std::string fresh = Pixels(path);
        ASSERT_FALSE(fresh.empty()) << path << " is not a picture";
        EXPECT_TRUE(fresh == Pixels(kSource + "/docs/images/" + name))
            << "docs/images/" << name << " no longer shows the screen; run make docs";
    }
}

TEST(DocsPictures, AShotThatCannotRunIsReported) {
    testkit::TempDir dir;
    // A copy of the script beside shots of its own.
    std::string root = dir.path;
    testkit::Shell("mkdir -p " + testkit::Quote(root + "/scripts") + " " +
                   testkit::Quote(root + "/docs/shots"));
    testkit::Shell("cp " + testkit::Quote(kSource + "/scripts/make-docs.sh") + " " +
                   testkit::Quote(root + "/scripts/"));
    testkit::WriteFile(root + "/docs/shots/nothing.keys", "# no run line\n{Enter}\n");
    testkit::WriteFile(root + "/docs/shots/missing.keys", "# run: no-such-program\n");
    int status = -1;
    std::string log = testkit::Shell("VOSK_BIN=" + testkit::Quote(testkit::BinDir()) + " sh " +
                                         testkit::Quote(root + "/scripts/make-docs.sh") + " 2>&1",
                                     &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(log.find("nothing.keys has no \"# run: PROGRAM ARGS\" line"), std::string::npos) << log;
    EXPECT_NE(log.find("missing: there is no program"), std::string::npos) << log;
    EXPECT_FALSE(testkit::Exists(root + "/docs/images/nothing.png"));
}

}  // namespace
