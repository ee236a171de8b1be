#pragma once
// Base class of every DSP effect: the work buffer with its common parameter area, the four
// smoothed gain lanes (mute, dry/wet, input level, output level) and the class lanes, the
// normalised parameter model with the common IDs 0..31 and the dynamic-modulation (DMod)
// slots, the timed-change queue, the sample rate and the tempo. Classes add IDs 32..63,
// their state record in the class area and their processing.
//
// Runs on the audio thread only (the effects processor serialises every other caller).
// Per sample a class's loop calls beginFrame(i) (due changes, then the lanes), then works.
#include <cstdint>

#include "audio/fx/FxChangeQueue.h"
#include "audio/fx/FxConvParam.h"
#include "audio/fx/FxWorkBuffer.h"

namespace audio {

struct SFxStereoOut {
  float* left;
  float* right;
};

enum EFxCommonParam : int {
  kParamCmnMute = 0,
  kParamCmnDryWet = 1,
  kParamCmnInputLevel = 2,
  kParamCmnOutputLevel = 3,
  kParamCmnDryWetDModSource = 4,
  kParamCmnDryWetDModAmount = 5,
  kParamCmnDryWetDModValue = 6,
  kParamCmnDMod0Source = 16,  // slot n: 16 + 4n source, 17 + 4n amount, 18 + 4n value
  kParamCmnDMod0Amount = 17,
  kParamCmnDMod0Value = 18,
  kParamClassFirst = 32,
};

enum EFxLane : int { kLaneMute = 0, kLaneDryWet = 1, kLaneInput = 2, kLaneOutput = 3 };

// The lanes of each frame of a chunk: as an output stage takes them (the input level, the
// wet gain dry/wet x output level, the fade 1 - mute), and all four base and class lanes.
struct SFxLaneFrames {
  alignas(16) float input[64];
  alignas(16) float gain[64];
  alignas(16) float fade[64];
  alignas(16) float base[64][4];
  alignas(16) float classLanes[64][4];
};

constexpr int kFxDModSources = 28;  // sources 0..28
constexpr float kFxEngineRate = 32000.0f;

class CFxDsp {
 public:
  // With a buffer the instance uses it; without one it allocates its own (and fails
  // construction with an "[FX]" message when memory is short).
  CFxDsp(SFxWorkBuffer* buffer, uint32_t queueCapacity);
  virtual ~CFxDsp();
  CFxDsp(const CFxDsp&) = delete;
  CFxDsp& operator=(const CFxDsp&) = delete;

  virtual uint32_t typeTag() const { return 0; }
  // Reads the mono bus inputs[index], writes the pair outputs[index] for frames samples.
  virtual void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                       int index) = 0;
  // Returns the value as stored (sources as source / 27, 1.0 from 28). NaN is ignored.
  virtual float setParam(int id, int offset, float v);
  virtual float getParam(int id) const;
  virtual float getDefaultParam(int id) const;
  virtual void setTempo(int offset, float bpm);
  // Effective dry/wet into target 1, at once below offset 1, else queued.
  virtual void applyModulation(int offset);
  virtual void updateDModSlot(int n);
  virtual void updateDryWetDMod();
  static void clampParam(float* value, float min, float max);
  virtual void setSampleRate(float fs);
  virtual void setModeWord(int32_t mode);
  // Lanes 1, 0, 0, 0 (silent, fading in) and every queued change applied.
  virtual void reset();
  // The restart the processor uses: the effective dry/wet at once; classes then rebuild
  // their whole state record from its template and reset.
  virtual void applyModulationNow();
  // After every block: whatever is still queued is applied, then the queue is empty.
  virtual void clearQueue();
  // Takes the buffer and its default common area; classes re-derive their state in it.
  virtual void attachWorkBuffer(SFxWorkBuffer* buffer);
  // The class's conversion table for packed settings; none for the no-effect and thru DSPs.
  virtual SFxConvTable conversionTable() const { return SFxConvTable{nullptr, 0}; }
  // Seconds after which silence in gives silence out.
  virtual float tailSeconds() const { return 0.0f; }
  // Moves free-running counters (ring positions, LFO phases) on as if frames had run.
  virtual void advanceCounters(uint32_t frames) { (void)frames; }

  // Decodes a packed setting with the class's table: 0, or 1 when the class has none.
  int convParam(const SPackedFxSetting& packed, float* program, uint64_t* written = nullptr) const;

  SFxWorkBuffer* workBuffer() const { return m_buffer; }
  const SFxCommonArea& common() const { return m_buffer->common; }
  int32_t dryWetDModSource() const { return m_buffer->common.dryWetDModSource; }
  int32_t dmodSource(int n) const { return m_buffer->common.dmodSource[n & 3]; }
  bool queueEmpty() const { return m_queue.empty(); }
  uint32_t queuedSets() const { return m_queue.pendingSets(); }

  // Queue writes of words of the work buffer (targets are pointers into it).
  void queueFloatChange(int offset, float* target, const float* values, uint32_t count);
  void queueFloatChange(int offset, float* target, float value) {
    queueFloatChange(offset, target, &value, 1);
  }
  void queueIntChange(int offset, int32_t* target, int32_t value);
  // One raw word (an unsigned increment or phase offset, a flag) at the offset.
  void queueWordChange(int offset, const void* target, uint32_t value) {
    const SFxWordWrite w{wordIndexOf(target), value};
    m_queue.queue(m_buffer, offset, &w, 1);
  }
  void queueWrites(int offset, const SFxWordWrite* writes, uint32_t count) {
    m_queue.queue(m_buffer, offset, writes, count);
  }
  uint32_t wordIndexOf(const void* p) const;

 protected:
  SFxCommonArea& area() { return m_buffer->common; }
  // Target k of the base lanes and its (1 - c) product, as one set.
  void writeLaneTarget(int k, float target, int offset);
  // Class lane k: its target is kept by the class; the product goes into the common area.
  void writeClassLaneTarget(int k, float target, int offset);
  float effectiveDryWet() const;

  void beginFrame(uint32_t frame) {
    m_queue.applyDue(m_buffer, frame);
    SFxCommonArea& a = m_buffer->common;
    for (int k = 0; k < 4; ++k) a.lanes[k] = a.laneCoeffs[k] * a.lanes[k] + a.laneInputs[k];
  }
  // The first frame after `frame` at which a queued change falls due (then beginFrame must
  // run); until it only the lanes move.
  uint32_t nextChangeFrame() const { return m_queue.nextOffset(); }
  // Frames i.. of a chunk of n that starts at frame `first`, up to the next one at which a
  // change falls due: beginFrame at frame i, then for every frame of the segment the base
  // lanes into `lanes` (frame f at index f) and one step of the class lanes, which also go
  // into `lanes` after their step. Returns the end of the segment.
  int laneSegment(uint32_t first, int i, int n, SFxLaneFrames& lanes);
  void stepClassLanes() {
    SFxCommonArea& a = m_buffer->common;
    for (int k = 0; k < 4; ++k)
      a.classLanes[k] = a.classLaneCoeffs[k] * a.classLanes[k] + a.classLaneInputs[k];
  }
  // The base's dry/wet law: input x lane 2 is the class input; (1 - lane 1) of it is the
  // dry part; the class's wet signal is added, the sum x lane 3 is limited and muted.
  float laneInput(float in) const { return in * m_buffer->common.lanes[kLaneInput]; }
  float finishFrame(float dryIn, float wet) const;

 private:
  static int sourceFromValue(float v);

  SFxWorkBuffer* m_buffer;
  SFxWorkBuffer* m_ownedBuffer;  // allocated by this instance, or none
  CFxChangeQueue m_queue;
};

}  // namespace audio
