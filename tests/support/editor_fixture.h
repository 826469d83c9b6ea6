// A started editor on the scripted PC, for tests that drive the command loop.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "screen/draw.h"
#include "screen/strip.h"
#include "shell/editor.h"
#include "support/pixel_model.h"
#include "support/scripted_pc.h"

// The program read exactly the script, no more.
inline ::testing::AssertionResult ScriptUsedUp() {
  if (gPc.scriptOverrun) return ::testing::AssertionFailure() << "read past the script";
  if (!ScriptDone()) {
    return ::testing::AssertionFailure() << (gPc.keys.size() - gPc.nextKey) << " keys left unread";
  }
  return ::testing::AssertionSuccess();
}

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScriptedPc();
    int exitCode = -1;
    ASSERT_TRUE(StartUp(exitCode));
    ASSERT_EQ(exitCode, kExitOk);
    // What the user sees while the editor waits for the first key.
    ShowPixelCursor(true, gEditor.pixelX, gEditor.pixelY);
  }

  void TearDown() override {
    if (gEditor.charSet != nullptr) {
      ::testing::internal::CaptureStdout();
      ShutDown();
      ::testing::internal::GetCapturedStdout();
    }
  }

  // Runs commands until the script is used up or the editor quits.
  void RunScript() {
    while (!ScriptDone() && !gEditor.quit) {
      RunOneCommand();
    }
  }

  void Keys(std::string_view bytes) {
    PushKeys(bytes);
    RunScript();
  }

  void Extended(uint8_t scan, bool shift = false) {
    PushExtended(scan, shift);
    RunScript();
  }

  static Frame CurrentFrame() { return gPc.framebuffer; }

  // The FileLine's rows, 192..199.
  static constexpr int kFileLineTop = 192;
  using Rows = std::array<uint8_t, kScreenWidth * 8>;
  static Rows FileLineRows() {
    Rows rows;
    std::memcpy(rows.data(), gPc.framebuffer.data() + kFileLineTop * kScreenWidth, rows.size());
    return rows;
  }

  // Whether the FileLine shows exactly "File: " and `name`.
  static bool FileLineShows(std::string_view name) {
    const Rows before = FileLineRows();
    ShowFileName(name);
    const bool same = before == FileLineRows();
    std::memcpy(gPc.framebuffer.data() + kFileLineTop * kScreenWidth, before.data(), before.size());
    return same;
  }

  // Whether the status line shows exactly `text`: drawing it again changes
  // nothing when it does.
  static bool StatusShows(std::string_view text) {
    const Frame before = gPc.framebuffer;
    ShowStatus(text);
    const bool same = before == gPc.framebuffer;
    std::memcpy(gPc.framebuffer.data(), before.data(), before.size());
    return same;
  }
};
