// kolmira-record-counts: one run of the Start button on the recording fake,
// measured by kolmira-bench's own meter, and the number of system calls of
// each kind it made, as one JSON object. xtrace-counts.sh holds the X
// requests of a real run against these.
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/runner/RunMeter.h"
#include "kcl/TApplication.h"
#include "system/record/RecordingSystem.h"
#include "system/record/ScriptedProbe.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace {

namespace rec = sys::record;

// Handles what the fake has queued and paints what is marked.
void RunUntilIdle(rec::RecordingSystem& fake, kcl::TApplication& application) {
  while (fake.PendingEvents() > 0 || application.PaintPending()) application.HandleMessage();
}

template <class T>
std::size_t CountOf(const std::vector<rec::Call>& calls) {
  std::size_t n = 0;
  for (const rec::Call& call : calls) n += std::holds_alternative<T>(call) ? 1 : 0;
  return n;
}

}  // namespace

int main() {
  rec::RecordingSystem fake;
  rec::ScriptedProbe probe;  // a healthy backend, the window uncovered
  Runner::TRunMeter meter(fake, probe);
  {
    kcl::TApplication application(meter, EmbeddedResources());
    application.SetTitle("Kolmira");
    application.CreateForm(Unit1::Test);
    Unit1::Test->Show();
    RunUntilIdle(fake, application);

    const std::size_t mark = fake.Mark();
    (void)meter.MeasureOneRun(*Unit1::Test);
    const std::vector<rec::Call> calls = fake.Since(mark);

    std::size_t hides = 0;
    std::size_t childMoves = 0;
    for (const rec::Call& call : calls) {
      if (const auto* move = std::get_if<rec::MoveChildWindow>(&call)) {
        ++(move->Bounds.IsEmpty() ? hides : childMoves);
      }
    }
    const nlohmann::json counts{
        {"Ellipse", CountOf<rec::Ellipse>(calls)},
        {"Rectangle", CountOf<rec::Rectangle>(calls)},
        {"MoveTo", CountOf<rec::MoveTo>(calls)},
        {"LineTo", CountOf<rec::LineTo>(calls)},
        {"SetWindowPos", CountOf<rec::SetWindowPos>(calls)},
        {"MoveChildWindow_hide", hides},
        {"MoveChildWindow_show", childMoves},
        {"SelectPen", CountOf<rec::SelectPen>(calls)},
        {"SelectBrush", CountOf<rec::SelectBrush>(calls)},
        {"GetDC", CountOf<rec::GetDC>(calls)},
        {"ReleaseDC", CountOf<rec::ReleaseDC>(calls)},
        {"GetTickCount", CountOf<rec::GetTickCount>(calls)},
        {"violations", fake.Violations.size()},
    };
    std::cout << counts.dump(2) << '\n';
  }
  return 0;
}
