#pragma once
// The camera wait, "正在打开摄像头,请稍侯。。。。": centred, top-most, no delegate. Created by the
// coordinator (see the Create* forms of CTavroExamSystemBaseUI). GUI thread.
#include "ui/CTavroExamSystemBaseUI.h"

namespace ui {

class CLoadWaitingUI : public CTavroExamSystemBaseUI {
 public:
  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void InitWindow() override;
};

}  // namespace ui
