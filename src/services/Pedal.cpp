/*
 * Gives the rest of the program free functions over one process-wide CPedal. Each forwards
 * straight to the object, which does its own locking and range checks, so callers on different
 * threads need no lock here. Calibration is driven by enterCalibration followed by nextCalibration
 * twice, or ended early by cancelCalibration.
 */
#include "services/Pedal.h"

#include "services/PedalObject.h"

namespace {
// Constant-initialised and trivially destroyed: the key-scanner thread may feed it at any time.
CPedal& Pedal() {
  static CPedal s_oPedal;
  return s_oPedal;
}
}  // namespace

namespace api {
namespace pedal {

void initialize(OperationMode mode) { Pedal().Initialize(mode); }
void setMode(int mode) { Pedal().SetMode(mode); }
int getMode() { return Pedal().Mode(); }
void setPolarity(int polarity) { Pedal().SetPolarity(polarity); }
int getPolarity() { return Pedal().Polarity(); }
void dataInput(int raw) { Pedal().DataInput(raw); }
// Reads -1 until a first reading arrives; later values are already clamped to 0..255.
int getRawData() { return Pedal().RawData(); }
void enterCalibration() { Pedal().EnterCalibration(); }
void nextCalibration() { Pedal().NextCalibration(); }
void cancelCalibration() { Pedal().CancelCalibration(); }
int getCalibrationState() { return Pedal().CalibrationState(); }

}  // namespace pedal
}  // namespace api

namespace pedal {

void calibratedRange(int& rnMin, int& rnMax) { Pedal().CalibratedRange(rnMin, rnMax); }
void workingRange(int& rnMin, int& rnMax) { Pedal().WorkingRange(rnMin, rnMax); }
void resetPedal() { Pedal().Reset(); }

}  // namespace pedal
