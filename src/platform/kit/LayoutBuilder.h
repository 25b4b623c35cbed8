#pragma once
// Builds a control tree from a layout of the skin archive (format: skin/README.md). Kit internal:
// windows call SkinWindow::BuildLayout. Elements the kit does not know go to the window's
// SkinWindow::CreateControl, which is how a window outside the kit brings a control class of its
// own that its layouts name. GUI thread.
#include <string>

class QString;
class QXmlStreamReader;

namespace kit {

class Control;
class SkinArchive;
class SkinWindow;

class LayoutBuilder {
 public:
  // window: where custom classes come from and, when applyWindow is true, where the <Window>
  // element's attributes go (may be null: built-in classes only).
  LayoutBuilder(SkinWindow* window, const SkinArchive* archive, bool applyWindow);

  // The tree of file, not attached to any window (the caller owns it); null and an error text
  // when the file is missing, is not well-formed, nests includes too deeply or names a class that
  // neither the kit nor the window knows.
  Control* Build(const std::wstring& file, std::wstring* error);

  // A control of a built-in element name ("Button", "VerticalLayout", ...); null for other names.
  static Control* NewBuiltInControl(const QString& tag);

 private:
  Control* BuildFile(const std::wstring& file);
  // Reads the element the reader stands on (a control) and its children.
  Control* BuildElement(QXmlStreamReader& xml);

  SkinWindow* window_;
  const SkinArchive* archive_;
  bool applyWindow_;
  std::wstring error_;
  int depth_ = 0;
};

}  // namespace kit
