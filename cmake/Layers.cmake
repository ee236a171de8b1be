# The layers of the program and the edges between them: a layer may include the headers of
# the layers in its USES list and no others (docs/layers.md explains them). Folders are
# relative to the source root; FILES are files a layer owns inside another layer's folder.
set(M52600_INCLUDE_ROOTS
  common_source/SVAN_Shared/Public
  common_source/SVAN_Shared/Private
  common_source
  src)

set(M52600_LAYERS public kernel midiio adapter arrlib arranger composition app)

# Headers the application may see: the host port, the hook table, the driver interfaces and
# the few kernel types they are made of.
set(M52600_LAYER_public_DIRS common_source/SVAN_Shared/Public)
set(M52600_LAYER_public_USES)

# The kernel runtime: ModBase, RTEvents, SeqBase, SeqTimer, MemStreams, Utils, Drivers.
set(M52600_LAYER_kernel_DIRS common_source/Varix/Kernel common_source/SVAN_Shared/Private/Varix/Kernel)
set(M52600_LAYER_kernel_USES public)

# The MIDI in and MIDI out modules.
set(M52600_LAYER_midiio_DIRS
  common_source/Varix/Modules/MidiIn
  common_source/Varix/Modules/MidiOut
  common_source/SVAN_Shared/Private/Varix/Modules)
set(M52600_LAYER_midiio_USES kernel public)

# The style resource table.
set(M52600_LAYER_adapter_DIRS common_source/OS/Cfg/Adapters)
set(M52600_LAYER_adapter_USES kernel public)

# Style, pattern, arrangement and guitar code.
set(M52600_LAYER_arrlib_DIRS common_source/Varix/Libs/ArrLib)
set(M52600_LAYER_arrlib_USES kernel public)

# Chord recognition, the controller-to-command translator and the arranger module.
set(M52600_LAYER_arranger_DIRS
  common_source/Varix/Modules/Arranger
  common_source/Varix/Modules/ChordRec
  common_source/Varix/Modules/GenManV2)
set(M52600_LAYER_arranger_USES arrlib adapter kernel public)

# The host port's start and the built-in configuration: the only code that names the
# modules, their factories and the resource check.
set(M52600_LAYER_composition_DIRS)
set(M52600_LAYER_composition_FILES
  common_source/Varix/Kernel/KernelHostPort.cpp
  common_source/Varix/Kernel/ModBase/KernelConfig.cpp)
set(M52600_LAYER_composition_USES arranger arrlib adapter midiio kernel public)

# The application layers (src/): they see only the engine's public headers.
set(M52600_LAYER_app_DIRS src)
set(M52600_LAYER_app_USES public)
