#pragma once
// Decides whether a track's own transpose applies, from its drum state and transposability.
// Process-wide strategy: g_poLocTranspEvaluator is the one in use.
class ILocTranspEvaluator {
 public:
  virtual bool Evaluate(bool bDrumMode, bool bTransposable) = 0;

 protected:
  ~ILocTranspEvaluator() = default;
};

// The own transpose always applies.
class CDefLocTranspEvaluator : public ILocTranspEvaluator {
 public:
  static CDefLocTranspEvaluator& Instance();
  bool Evaluate(bool, bool) override { return true; }
};

extern ILocTranspEvaluator* g_poLocTranspEvaluator;
