#pragma once
// Owner interface of the exam main window's controller. It declares no operations; it exists so
// that the coordinator's set of delegate interfaces is complete. No thread rules apply.
namespace im {

class CExamMainUIControllerDelegate {
 public:
  virtual ~CExamMainUIControllerDelegate() = default;
};

}  // namespace im
