// How the application's loop ends when another client destroys one of its
// windows (the backend's WindowLostEvent): the loop ends, a modal box's
// with it, and the application says why, for the program to decide what
// that means. And what the application leaves behind: no form variable
// pointing at a freed form.
#include <gtest/gtest.h>

#include "TestApp.h"

namespace {

using testing_support::TTestApp;

TEST(ApplicationEnd, ALostWindowEndsTheLoopAndAModalBoxsAndSaysWhy) {
  struct Case {
    const char* Name;
    bool ApplicationWindow;  // the group leader, else the main window
    bool InABox;             // while a modal box runs its own loop
  };
  const Case cases[] = {
      {"the main window", false, false},
      {"the application window", true, false},
      {"the main window under a box", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestApp app;
    app.Start();
    app.RunUntilIdle();
    const sys::WindowId lost = c.ApplicationWindow ? app.App->Handle() : app.MainWindow();
    // Once: a loop that went on after it would sleep on an empty queue,
    // which the fake refuses.
    int told = 0;
    app.Fake.OnWait = [&] {
      if (told++ == 0) app.Fake.PushEvent(sys::WindowLostEvent{lost});
    };
    EXPECT_FALSE(app.App->WindowLost());
    if (c.InABox) {
      app.App->MessageBox("Stop.", "Kolmira");
    } else {
      app.App->Run();
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(app.App->Terminated());
    EXPECT_TRUE(app.App->WindowLost());
  }
}

TEST(ApplicationEnd, AClosedWindowIsNoLoss) {
  TTestApp app;
  app.Start();
  app.Fake.PushEvent(sys::CloseEvent{app.MainWindow()});
  app.App->Run();
  EXPECT_TRUE(app.App->Terminated());
  EXPECT_FALSE(app.App->WindowLost());
}

TEST(ApplicationEnd, TheApplicationClearsTheFormVariableWhenItFreesTheForm) {
  {
    TTestApp app;
    app.Start();
    ASSERT_NE(Unit1::Test, nullptr);
  }
  EXPECT_EQ(Unit1::Test, nullptr);
}

}  // namespace
