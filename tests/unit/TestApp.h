// The program on the recording fake: an application object, the main
// window built from its real design data, and a way to run the event loop
// until nothing is left to do.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "kcl/TApplication.h"
#include "system/record/RecordingSystem.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace testing_support {

// A resource table with the real icon and the given design data as TTEST.
class TResourcesWith {
 public:
  explicit TResourcesWith(std::string design) : Design_(std::move(design)) {
    Table_[0] = &Entry_;
    Table_[1] = kcl::FindResource(EmbeddedResources(), "MAINICON");
  }
  [[nodiscard]] kcl::TResourceTable Table() const { return Table_; }

 private:
  std::string Design_;
  kcl::TResource Entry_{"TTEST", Design_};
  std::array<const kcl::TResource*, 2> Table_{};
};

// The real design data, for tests that edit it.
inline std::string RealDesign() {
  const kcl::TResource* design = kcl::FindResource(EmbeddedResources(), "TTEST");
  return std::string(design->Data);
}

class TTestApp {
 public:
  // `setup` scripts the fake (screen density, font model) before the
  // application object is made.
  explicit TTestApp(kcl::TResourceTable resources = EmbeddedResources(),
                    const std::function<void(sys::record::RecordingSystem&)>& setup = {}) {
    if (setup) setup(Fake);
    App = std::make_unique<kcl::TApplication>(Fake, resources);
  }
  TTestApp(const TTestApp&) = delete;
  TTestApp& operator=(const TTestApp&) = delete;

  // Start-up as the program does it, up to the loop's first steps.
  void Start() {
    App->SetTitle("Kolmira");
    App->CreateForm(Unit1::Test);
    Unit1::Test->Show();
    Unit1::Test->HandleEvent(sys::FocusEvent{Unit1::Test->Handle(), true});
  }

  // Runs the loop until the queue is empty and nothing is marked.
  void RunUntilIdle() {
    for (int turns = 0; turns < 1'000'000; ++turns) {
      if (Fake.PendingEvents() == 0 && !App->PaintPending()) return;
      App->HandleMessage();
    }
    ADD_FAILURE() << "the loop never became idle";
  }

  sys::WindowId MainWindow() const { return Unit1::Test->Handle(); }
  sys::WindowId ButtonWindow() const { return Unit1::Test->Button1->Handle(); }

  sys::record::RecordingSystem Fake;
  std::unique_ptr<kcl::TApplication> App;
};

}  // namespace testing_support
