// The effect classes, one row each: FX_DSP(class, effect number). A row's position is its DSP
// index, the place of its instance in every effect slot; the thru class follows the last row
// and runs every effect number that no row names. The includer defines FX_DSP, includes this
// file and undefines it (FxDspTable.h, FxDspTable.cpp); FxDspTable.cpp includes the classes.
//
// Adding an effect: its class file (CFxNNNDsp.h/.cpp), its row at the end of this list and
// its #include in FxDspTable.cpp. The build checks that the numbers are unique and in range.
// No include guard: this file is read once per expansion.

FX_DSP(CFx000Dsp, 0)   // no effect
FX_DSP(CFx001Dsp, 1)   // amp simulator
FX_DSP(CFx002Dsp, 2)   // compressor
FX_DSP(CFx003Dsp, 3)   // limiter
FX_DSP(CFx006Dsp, 6)   // overdrive and hi-gain
FX_DSP(CFx007Dsp, 7)   // four-band parametric EQ
FX_DSP(CFx008Dsp, 8)   // seven-band graphic EQ
FX_DSP(CFx011Dsp, 11)  // exciter and stereo enhancer
FX_DSP(CFx016Dsp, 16)  // stereo chorus
FX_DSP(CFx017Dsp, 17)  // chorus with low/high split
FX_DSP(CFx018Dsp, 18)  // four-tap chorus
FX_DSP(CFx019Dsp, 19)  // ensemble
FX_DSP(CFx020Dsp, 20)  // flanger
FX_DSP(CFx023Dsp, 23)  // phaser
FX_DSP(CFx039Dsp, 39)  // modulated pitch shifter
FX_DSP(CFx040Dsp, 40)  // rotary speaker
FX_DSP(CFx041Dsp, 41)  // early reflections
FX_DSP(CFx043Dsp, 43)  // L/C/R delay
FX_DSP(CFx044Dsp, 44)  // stereo and cross delay
FX_DSP(CFx045Dsp, 45)  // two-tap delay
FX_DSP(CFx049Dsp, 49)  // tempo L/C/R delay
FX_DSP(CFx050Dsp, 50)  // tempo stereo delay
FX_DSP(CFx052Dsp, 52)  // reverb
FX_DSP(CFx053Dsp, 53)  // reverb
FX_DSP(CFx054Dsp, 54)  // reverb
FX_DSP(CFx055Dsp, 55)  // reverb
FX_DSP(CFx056Dsp, 56)  // reverb with early reflections
FX_DSP(CFx057Dsp, 57)  // reverb with early reflections
FX_DSP(CFx060Dsp, 60)  // chain: parametric EQ + chorus/flanger
FX_DSP(CFx064Dsp, 64)  // chain: compressor + amp simulator
FX_DSP(CFx065Dsp, 65)  // chain: compressor + overdrive
FX_DSP(CFx069Dsp, 69)  // chain: compressor + two-tap delay
FX_DSP(CFx079Dsp, 79)  // chain: overdrive + amp simulator
FX_DSP(CFx080Dsp, 80)  // chain: overdrive + chorus/flanger
FX_DSP(CFx082Dsp, 82)  // chain: overdrive + two-tap delay
FX_DSP(CFx087Dsp, 87)  // chain: chorus/flanger + two-tap delay
