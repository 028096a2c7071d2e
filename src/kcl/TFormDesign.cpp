// Building a form from its design data, and scaling it to the screen.
#include <cctype>

#include "kcl/DesignData.h"
#include "kcl/Exception.h"
#include "kcl/TApplication.h"
#include "kcl/TButton.h"
#include "kcl/TForm.h"
#include "kcl/TLabel.h"
#include "kcl/TPropertyValue.h"

namespace kcl {
namespace {

// Resource names are matched in upper case, so "TMainForm" becomes "TMAINFORM". The cast to
// unsigned char is needed because toupper is undefined for negative char values.
std::string ResourceNameOf(std::string_view className) {
  std::string name(className);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Class names are compared exactly, case included. A component class that design data may name
// needs its own line here; anything else ends the load with the node's position.
std::unique_ptr<TControl> MakeComponent(TForm& form, const TDesignNode& node,
                                        std::string_view resource) {
  if (node.ClassName == "TLabel") return std::make_unique<TLabel>(form);
  if (node.ClassName == "TButton") return std::make_unique<TButton>(form);
  throw EDesignError(resource, node.Pos, "unknown component class \"" + node.ClassName + "\"");
}

}  // namespace

// The order matters. The design is applied and scaled before the window handle exists, so labels
// skip their automatic refitting and InvalidateRect ignores their changes; the sizes in the design
// data survive until ScaleToScreen has converted them.
void TForm::Create() {
  const std::string resource = ResourceNameOf(ClassName());
  const TResource* data = FindResource(Application().Resources(), resource);
  if (data == nullptr) throw Exception("Resource " + resource + " not found");
  ApplyDesign(ReadDesign(resource, data->Data), resource);
  ScaleToScreen();
  CreateHandle();
  DoCreate();
  CheckGlyphs();
}

void TForm::ApplyProperties(TControl& target, const TDesignNode& node, std::string_view resource,
                            const TPublished& published) {
  for (const TDesignProperty& property : node.Properties) {
    const TPropertyValue value(resource, node.Name, property, published);
    // A false result means that neither the class nor the bases it passed the property to knew the
    // name; Unknown then throws.
    if (!target.SetDesignProperty(value)) value.Unknown();
  }
}

void TForm::AddDesignComponent(const TDesignNode& node, std::string_view resource,
                               const TPublished& published) {
  // Checked before the component is made, so a duplicate name never reaches the form's list.
  if (FindComponent(node.Name) != nullptr) {
    throw EDesignError(resource, node.Pos, "a second component named \"" + node.Name + "\"");
  }
  TControl* control = AddControl(MakeComponent(*this, node, resource));
  control->SetName(node.Name);
  ApplyProperties(*control, node, resource, published);
  // Binds the published field of the same name, if there is one; a component without a field is
  // fine. Bind refuses a control of the wrong type, which becomes a design error.
  for (const TPublishedField& field : published.Fields) {
    if (field.Name != node.Name) continue;
    if (!field.Bind(control)) {
      throw EDesignError(resource, node.Pos,
                         "field " + node.Name + " cannot hold a " + node.ClassName);
    }
  }
  if (!node.Components.empty()) {
    throw EDesignError(resource, node.Components.front().Pos, node.Name + " cannot own components");
  }
}

void TForm::ApplyDesign(const TDesignNode& root, std::string_view resource) {
  if (root.ClassName != ClassName()) {
    throw EDesignError(
        resource, root.Pos,
        "design data of a " + root.ClassName + " used for a " + std::string(ClassName()));
  }
  SetName(root.Name);
  const TPublished published = Published();
  ApplyProperties(*this, root, resource, published);
  for (const TDesignNode& node : root.Components) AddDesignComponent(node, resource, published);
  // The reverse check, possible only once all components exist: a published field left without a
  // component would stay unbound.
  for (const TPublishedField& field : published.Fields) {
    if (FindComponent(field.Name) == nullptr) {
      throw EDesignError(resource, root.Pos,
                         "no component for the field " + std::string(field.Name));
    }
  }
}

// The layout was made for DesignPixelsPerInch and a window font whose "0"
// is DesignTextHeight pixels high. A denser screen first enlarges the window
// font; if its "0" then measures differently, every component (edges and
// font) and the client size scale by measured / design.
void TForm::ScaleToScreen() {
  const int ppi = Application().PixelsPerInch();
  // For example, a height of -12 designed at 96 pixels per inch becomes -15 at 120.
  if (ppi != DesignPixelsPerInch) Font.SetHeight(MulDiv(Font.Height(), ppi, DesignPixelsPerInch));
  const int measured = System().GetTextExtent(Font.GetHandle(), "0").Height;
  // A measurement of zero or less would collapse the layout, so the design sizes are kept.
  if (measured == DesignTextHeight || measured <= 0) return;
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    static_cast<TControl*>(Components(i))->ScaleBy(measured, DesignTextHeight);
  }
  // With a design height of 13 and a measured 16, a client width of 260 becomes 320.
  ClientWidth_ = MulDiv(ClientWidth_, measured, DesignTextHeight);
  ClientHeight_ = MulDiv(ClientHeight_, measured, DesignTextHeight);
}

}  // namespace kcl
