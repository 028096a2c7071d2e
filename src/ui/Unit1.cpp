#include "ui/Unit1.h"

namespace Unit1 {

TTest* Test = nullptr;

std::int32_t SweepX = 0;
std::int32_t SweepY = 0;
std::int32_t StepNo = 0;
std::int32_t PassNo = 0;
std::int32_t StartTick = 0;

kcl::TPublished TTest::Published() {
  return {{
              kcl::PublishField("Button1", Button1),
              kcl::PublishField("Label1", Label1),
              kcl::PublishField("Label2", Label2),
              kcl::PublishField("Label3", Label3),
              kcl::PublishField("Label4", Label4),
              kcl::PublishField("Label5", Label5),
          },
          {
              kcl::PublishMethod("Button1Click", this, &TTest::Button1Click),
              kcl::PublishMethod("FormCreate", this, &TTest::FormCreate),
          }};
}

// Pins the window to the screen's top-left corner before it is ever shown,
// and turns its background black.
void TTest::FormCreate(kcl::TObject* /*Sender*/) {
  Test->SetClientHeight(400);
  Test->SetClientWidth(600);
  Test->SetTop(0);
  Test->SetLeft(0);
  Test->SetColor(kcl::clBlack);
}

}  // namespace Unit1
