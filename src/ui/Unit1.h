// Unit1: the main window class TTest, its one instance Test, and the state
// of the benchmark run.
#pragma once

#include <cstdint>
#include <functional>

#include "bench/RunPhases.h"
#include "kcl/TButton.h"
#include "kcl/TForm.h"
#include "kcl/TLabel.h"

namespace Unit1 {

class TTest : public kcl::TForm {
 public:
  using kcl::TForm::TForm;
  [[nodiscard]] std::string_view ClassName() const override { return "TTest"; }

  kcl::TButton* Button1 = nullptr;
  kcl::TLabel* Label1 = nullptr;
  kcl::TLabel* Label2 = nullptr;
  kcl::TLabel* Label3 = nullptr;
  kcl::TLabel* Label4 = nullptr;
  kcl::TLabel* Label5 = nullptr;

  // Called as each phase of the run begins (bench/RunPhases.h), when set:
  // the window program leaves it empty; a measuring harness sets it to
  // observe the phase boundaries of the very same code.
  std::function<void(TRunPhase)> OnRunPhase;

  void Button1Click(kcl::TObject* Sender);
  void FormCreate(kcl::TObject* Sender);

 protected:
  kcl::TPublished Published() override;
};

// The main window; null until start-up allocates it, before it is built.
extern TTest* Test;

// The run's state: unit-level, zero at start, kept between runs.
extern std::int32_t SweepX;
extern std::int32_t SweepY;
extern std::int32_t StepNo;
extern std::int32_t PassNo;
extern std::int32_t StartTick;

}  // namespace Unit1
