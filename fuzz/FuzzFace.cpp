// What the exam page and the proctor send to switch face monitoring and screen capture.
#include <string>

#include "FuzzTarget.h"
#include "face/FunctionConfigParser.h"

TAVRO_FUZZ_TARGET(function_config) {
  face::FunctionConfig config;
  std::string error;
  face::ParseFunctionConfig(input, &config, &error);
  bool open = false;
  face::ParseScreenCuttingSwitch(input, &open, &error);
}
