#include "platform/kit/LayoutBuilder.h"

#include <QXmlStreamReader>

#include "platform/kit/Controls.h"
#include "platform/kit/SkinArchive.h"
#include "platform/kit/SkinWindow.h"

namespace kit {

LayoutBuilder::LayoutBuilder(SkinWindow* window, const SkinArchive* archive, bool applyWindow)
    : window_(window), archive_(archive), applyWindow_(applyWindow) {}

Control* LayoutBuilder::Build(const std::wstring& file, std::wstring* error) {
  error_.clear();
  depth_ = 0;
  Control* c = BuildFile(file);
  if (!c && error) *error = error_.empty() ? L"layout failed: " + file : error_;
  return c;
}

Control* LayoutBuilder::NewBuiltInControl(const QString& tag) {
  if (tag == "VerticalLayout") return new VerticalLayout;
  if (tag == "HorizontalLayout") return new HorizontalLayout;
  if (tag == "TabLayout") return new TabLayout;
  if (tag == "List") return new List;
  if (tag == "ListContainerElement") return new ListContainerElement;
  if (tag == "ListHeader") return new HorizontalLayout(L"ListHeaderUI");
  if (tag == "ListHeaderItem") return new Label(L"ListHeaderItemUI");
  if (tag == "Label") return new Label;
  if (tag == "Text") return new Label(L"TextUI");
  if (tag == "Button") return new Button;
  if (tag == "Option") return new Option;
  if (tag == "Edit") return new Edit;
  if (tag == "RichEdit") return new Edit(L"RichEditUI");
  if (tag == "Progress") return new Progress;
  if (tag == "Host") return new Host;
  if (tag == "Animation") return new Animation;
  if (tag == "Control") return new Control;
  if (tag == "Container") return new VerticalLayout(L"ContainerUI");
  return nullptr;
}

Control* LayoutBuilder::BuildElement(QXmlStreamReader& xml) {
  QString tag = xml.name().toString();
  if (tag == "Include") {
    std::wstring src = xml.attributes().value("source").toString().toStdWString();
    xml.skipCurrentElement();
    return BuildFile(src);
  }
  Control* c = NewBuiltInControl(tag);
  if (!c && window_) c = window_->CreateControl(tag.toStdWString());
  if (!c) {
    error_ = L"unknown control <" + tag.toStdWString() + L">";
    return nullptr;
  }
  for (const auto& a : xml.attributes())
    c->SetAttribute(a.name().toString().toStdWString(), a.value().toString().toStdWString());
  auto* container = dynamic_cast<Container*>(c);
  while (xml.readNextStartElement()) {
    if (!container) {
      xml.skipCurrentElement();
      continue;
    }
    Control* child = BuildElement(xml);
    if (!child) {
      delete c;
      return nullptr;
    }
    auto* list = dynamic_cast<List*>(c);
    if (list && child->GetClass() == L"ListHeaderUI") list->SetHeader(static_cast<Container*>(child));
    else container->Add(child);
  }
  return c;
}

Control* LayoutBuilder::BuildFile(const std::wstring& file) {
  if (++depth_ > 8) {
    error_ = L"includes nested too deeply: " + file;
    return nullptr;
  }
  QByteArray bytes;
  if (!archive_ || !archive_->Read(file, &bytes)) {
    error_ = L"layout not found: " + file;
    return nullptr;
  }
  QXmlStreamReader xml(bytes);
  if (!xml.readNextStartElement()) {
    error_ = L"not a layout: " + file;
    return nullptr;
  }
  Control* root = nullptr;
  if (xml.name() == QLatin1String("Window")) {
    auto attrs = xml.attributes();
    if (applyWindow_ && window_) window_->ApplyWindowAttributes(attrs);
    while (xml.readNextStartElement()) {
      QString n = xml.name().toString();
      if (n == "Font" || n == "Default" || n == "Image") {
        xml.skipCurrentElement();
        continue;
      }
      if (root) {
        xml.skipCurrentElement();
        continue;
      }
      root = BuildElement(xml);
      if (!root) break;
    }
    if (!root && error_.empty()) error_ = L"layout has no control: " + file;
  } else {
    root = BuildElement(xml);
  }
  if (root && xml.hasError()) {
    delete root;
    root = nullptr;
  }
  if (xml.hasError()) {
    error_ = L"XML error in " + file + L": " + xml.errorString().toStdWString() + L" (line " +
             std::to_wstring(xml.lineNumber()) + L")";
    delete root;
    return nullptr;
  }
  --depth_;
  return root;
}

}  // namespace kit
