#pragma once
#include "platform/kit/HorizontalLayout.h"

namespace kit {

// A list row built from an item layout; a horizontal layout that lists recognise as a row.
class ListContainerElement : public HorizontalLayout {
 public:
  ListContainerElement() : HorizontalLayout(L"ListContainerElementUI") {}
};

}  // namespace kit
