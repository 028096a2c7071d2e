#include "app/compare/DocumentReader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/result/Keys.h"

namespace Runner::Compare {
namespace {

namespace Key = Model::Key;

using nlohmann::json;

// Where a value stands in the document, as far as compare cares.
enum class TNode : std::uint8_t {
  Skipped,  // not read, nor anything inside it
  Kept,     // kept as it is, in the document's small tree
  Document,
  InvalidReasons,
  Environment,
  XServer,
  Screen,
  Font,
  Cpu,
  Runs,
  Run,
  ElapsedUs,
  Score,
  RunValid,
  Phases,
  Phase,  // of the phases object, its index from Unit1::kRunPhases
  // The summary's CPU split: of the run, and of each phase by its name.
  Summary,
  SplitPhases,
  Split,
};

// What compare reads: under which key (or as each element of a list) of
// which node a value is which node. Every other value is skipped. Runs
// (elements of "runs" that are a list) are read into TRunFields, the rest
// into the document's tree.
struct TEdge {
  TNode Parent;
  std::string_view Key;  // empty: each element of a list
  TNode Child;
};
constexpr TEdge kEdges[] = {
    {TNode::Document, Key::kProgram, TNode::Kept},
    {TNode::Document, Key::kVersion, TNode::Kept},
    {TNode::Document, Key::kValid, TNode::Kept},
    {TNode::Document, Key::kInvalidReasons, TNode::InvalidReasons},
    {TNode::InvalidReasons, {}, TNode::Kept},
    {TNode::Document, Key::kEnvironment, TNode::Environment},
    {TNode::Environment, Key::kXServer, TNode::XServer},
    {TNode::XServer, Key::kVendor, TNode::Kept},
    {TNode::XServer, Key::kRelease, TNode::Kept},
    {TNode::Environment, Key::kScreen, TNode::Screen},
    {TNode::Screen, Key::kWidth, TNode::Kept},
    {TNode::Screen, Key::kHeight, TNode::Kept},
    {TNode::Screen, Key::kDepth, TNode::Kept},
    {TNode::Environment, Key::kWindowManager, TNode::Kept},
    {TNode::Environment, Key::kPixelsPerInch, TNode::Kept},
    {TNode::Environment, Key::kFont, TNode::Font},
    {TNode::Font, Key::kFamily, TNode::Kept},
    {TNode::Font, Key::kFile, TNode::Kept},
    {TNode::Environment, Key::kCpu, TNode::Cpu},
    {TNode::Cpu, Key::kModel, TNode::Kept},
    {TNode::Cpu, Key::kCount, TNode::Kept},
    {TNode::Environment, Key::kKernel, TNode::Kept},
    {TNode::Document, Key::kRuns, TNode::Runs},
    {TNode::Runs, {}, TNode::Run},
    {TNode::Run, Key::kElapsedUs, TNode::ElapsedUs},
    {TNode::Run, Key::kPhasesUs, TNode::Phases},
    {TNode::Run, Key::kScore, TNode::Score},
    {TNode::Run, Key::kValid, TNode::RunValid},
    {TNode::Document, Key::kSummary, TNode::Summary},
    {TNode::Summary, Key::kCpuUs, TNode::Split},
    {TNode::Summary, Key::kPhasesCpuUs, TNode::SplitPhases},
    {TNode::Split, Key::kClient, TNode::Kept},
    {TNode::Split, Key::kCpuXServer, TNode::Kept},
    {TNode::Split, Key::kCpuWindowManager, TNode::Kept},
    {TNode::Split, Key::kLeft, TNode::Kept},
};

struct TChild {
  TNode Node = TNode::Skipped;
  std::size_t Phase = 0;
};

TChild ChildOf(TNode parent, const std::string* key) {
  if (parent == TNode::Phases && key != nullptr) {
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p)
      if (*key == Unit1::kRunPhases[p].Name) return {TNode::Phase, p};
    return {};
  }
  if (parent == TNode::SplitPhases && key != nullptr) {
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p)
      if (*key == Unit1::kRunPhases[p].Name) return {TNode::Split};
    return {};
  }
  for (const TEdge& edge : kEdges) {
    if (edge.Parent != parent) continue;
    if (key == nullptr ? edge.Key.empty() : !edge.Key.empty() && *key == edge.Key)
      return {edge.Child};
  }
  return {};
}

// Kept in the document's tree: the document and what lies in it outside
// the runs ("runs" itself when it is not a list).
bool InTree(TNode node, bool list) {
  switch (node) {
    case TNode::Kept:
    case TNode::Document:
    case TNode::InvalidReasons:
    case TNode::Environment:
    case TNode::XServer:
    case TNode::Screen:
    case TNode::Font:
    case TNode::Cpu:
    case TNode::Summary:
    case TNode::SplitPhases:
    case TNode::Split:
      return true;
    case TNode::Runs:
      return !list;
    default:
      return false;
  }
}

json TreeValue(const TScalar& value) {
  switch (value.Kind) {
    case TScalar::TKind::Boolean:
      return value.Boolean;
    case TScalar::TKind::Integer:
      return value.Integer;
    case TScalar::TKind::Unsigned:
      return value.Unsigned;
    case TScalar::TKind::Float:
      return value.Float;
    default:
      return nullptr;
  }
}

// Where a parse error stopped: line and column of the byte at `offset`
// (1-based, as the parser counts).
std::string Position(const std::string& text, std::size_t offset) {
  const std::size_t k = std::min(offset > 0 ? offset - 1 : 0, text.size());
  const auto line = 1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(k), '\n');
  const std::size_t newline = k == 0 ? std::string::npos : text.rfind('\n', k - 1);
  const std::size_t column = newline == std::string::npos ? k + 1 : k - newline;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class TReader : public nlohmann::json_sax<json> {
 public:
  TReader(const std::string& text, const TRunSink& sink) : Text(text), Sink(sink) {}

  bool null() override { return Scalar({TScalar::TKind::Null}); }
  bool boolean(bool value) override {
    TScalar scalar{TScalar::TKind::Boolean};
    scalar.Boolean = value;
    return Scalar(scalar);
  }
  bool number_integer(number_integer_t value) override {
    TScalar scalar{TScalar::TKind::Integer};
    scalar.Integer = value;
    return Scalar(scalar);
  }
  bool number_unsigned(number_unsigned_t value) override {
    TScalar scalar{TScalar::TKind::Unsigned};
    scalar.Unsigned = value;
    return Scalar(scalar);
  }
  bool number_float(number_float_t value, const string_t&) override {
    TScalar scalar{TScalar::TKind::Float};
    scalar.Float = value;
    return Scalar(scalar);
  }
  bool string(string_t& value) override {
    const TChild child = Child();
    if (InTree(child.Node, false)) {
      Place(json(std::move(value)));
    } else {
      SetRunField(child, {TScalar::TKind::String});
    }
    Advance();
    return true;
  }
  bool binary(binary_t&) override { return Scalar({TScalar::TKind::Null}); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool key(string_t& key) override {
    TFrame& frame = Levels.back();
    frame.Key = std::move(key);
    frame.Child = frame.Node == TNode::Skipped ? TChild{} : ChildOf(frame.Node, &frame.Key);
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) override {
    // 406: a number too large for a double (1e999).
    Document.Error = error.id == 406
                         ? Field() + " is out of range (" + token + ")"
                         : "not JSON (syntax error at " + Position(Text, position) + ")";
    return false;
  }

  TDocument Result() && { return std::move(Document); }

 private:
  // nlohmann's json destructor frees a deep tree with a vector of its own,
  // which could throw only when memory has run out; the library's own
  // noexcept ends the process then, and the check cannot see that.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  struct TFrame {
    TNode Node = TNode::Skipped;
    bool List = false;
    std::size_t Index = 0;  // elements so far, in a list
    std::string Key;        // the key last read, in an object
    TChild Child;           // what the value at Key is, in an object
    json Tree;              // the value so far, for a node kept in the tree
  };

  // What the next value is, from where the parser stands.
  TChild Child() const {
    if (Levels.empty()) return {TNode::Document};
    const TFrame& frame = Levels.back();
    if (!frame.List) return frame.Child;
    if (frame.Node == TNode::Skipped) return {};
    return ChildOf(frame.Node, nullptr);
  }

  // A complete value of the tree, put in its parent's.
  void Place(json&& value) {
    if (Levels.empty()) {
      Document.Root = value.is_object() ? std::move(value) : json();
      return;
    }
    TFrame& parent = Levels.back();
    if (parent.List) {
      parent.Tree.push_back(std::move(value));
    } else {
      parent.Tree[parent.Key] = std::move(value);
    }
  }

  // A value (or its kind, for a list or an object) at a field of the run.
  void SetRunField(const TChild& child, const TScalar& value) {
    switch (child.Node) {
      case TNode::ElapsedUs:
        Run.ElapsedUs = value;
        break;
      case TNode::Score:
        Run.Score = value;
        break;
      case TNode::RunValid:
        Run.Valid = value;
        break;
      case TNode::Phase:
        Run.PhaseUs[child.Phase] = value;
        break;
      case TNode::Phases:  // a value that is not an object
        Run.HasPhases = true;
        Run.PhasesIsObject = false;
        break;
      case TNode::Run:  // a run that is not an object or a list
        Sink(Levels.back().Index, TRunFields{});
        break;
      default:
        break;
    }
  }

  void Advance() {
    if (!Levels.empty() && Levels.back().List) ++Levels.back().Index;
  }

  bool Scalar(const TScalar& value) {
    const TChild child = Child();
    if (InTree(child.Node, false)) {
      Place(TreeValue(value));
    } else {
      SetRunField(child, value);
    }
    Advance();
    return true;
  }

  bool Open(bool list) {
    if (Levels.size() >= kMaxDepth) {
      Document.Error = "not a kolmira-bench result (nested more than " + std::to_string(kMaxDepth) +
                       " levels deep)";
      return false;
    }
    const TChild child = Child();
    TFrame frame;
    frame.List = list;
    if (InTree(child.Node, list)) {
      frame.Node = child.Node;
      frame.Tree = list ? json::array() : json::object();
      // The root is read only when it is an object; "runs" when a list.
      if (Levels.empty() && list) frame.Node = TNode::Skipped;
    } else if (child.Node == TNode::Runs || child.Node == TNode::Run) {
      frame.Node = child.Node;
      if (child.Node == TNode::Run) {
        Run = TRunFields{};
        Run.IsObject = !list;
        if (list) frame.Node = TNode::Skipped;
      }
    } else if (child.Node == TNode::Phases && !list) {
      frame.Node = TNode::Phases;
      Run.HasPhases = true;
      Run.PhasesIsObject = true;
      Run.PhaseUs = {};
    } else {
      SetRunField(child, {TScalar::TKind::Container});
    }
    Levels.push_back(std::move(frame));
    return true;
  }

  bool Close() {
    TFrame frame = std::move(Levels.back());
    Levels.pop_back();
    const TChild place = Child();
    if (frame.Node == TNode::Runs && frame.List) {
      Document.RunCount += frame.Index;
      Place(json::array());
    } else if (place.Node == TNode::Run) {
      Sink(Levels.back().Index, Run);
    } else if (InTree(frame.Node, frame.List)) {
      Place(std::move(frame.Tree));
    } else if (Levels.empty() && frame.List) {
      Document.Root = json();
    }
    Advance();
    return true;
  }

  // The keys from the document to the value being read; "[]" for an
  // element of a list.
  std::vector<std::string> Path() const {
    std::vector<std::string> path;
    for (const TFrame& frame : Levels) path.push_back(frame.List ? "[]" : frame.Key);
    return path;
  }

  // The field being read, as the checks of a run name it: "run 3: field
  // \"elapsed_us\"", "run 3: phases_us: field \"tour\"", or by its path.
  std::string Field() const {
    const std::vector<std::string> path = Path();
    if (path.size() >= 3 && path[0] == Key::kRuns && path[1] == "[]" && Levels.size() >= 2) {
      const std::string run = "run " + std::to_string(Levels[1].Index + 1) + ": ";
      if (path.size() == 3) return run + "field \"" + path[2] + "\"";
      if (path.size() == 4) return run + path[2] + ": field \"" + path[3] + "\"";
    }
    std::string name;
    for (const std::string& key : path) {
      if (key != "[]" && !name.empty()) name += '.';
      name += key;
    }
    return name.empty() ? "the document" : "field \"" + name + "\"";
  }

  const std::string& Text;
  const TRunSink& Sink;
  std::vector<TFrame> Levels;
  TRunFields Run;  // the run being read
  TDocument Document;
};

}  // namespace

double TScalar::Value() const {
  switch (Kind) {
    case TKind::Integer:
      return double(Integer);
    case TKind::Unsigned:
      return double(Unsigned);
    case TKind::Float:
      return Float;
    default:
      return 0;
  }
}

std::string TScalar::Text() const { return TreeValue(*this).dump(); }

TDocument ReadDocument(const std::string& text, const TRunSink& sink) {
  TReader reader(text, sink);
  json::sax_parse(text, &reader);
  return std::move(reader).Result();
}

}  // namespace Runner::Compare
