# The layers of the program and the edges between them: a layer may include the headers of
# the layers in its USES list and no others (docs/layers.md explains them). Folders are
# relative to the source root; a file belongs to the layer with the longest folder above it,
# and FILES are files a layer owns inside another layer's folder.
set(M52600_INCLUDE_ROOTS
  common_source/SVAN_Shared/Public
  common_source/SVAN_Shared/Private
  common_source
  src)

set(M52600_ENGINE_LAYER_NAMES public kernel midiio adapter arrlib arranger composition)
# The application's layers in src/, from the bottom up, and the host-only tools.
set(M52600_SRC_LAYERS utility uicore audiofx tonegen audio appcore services ui apicommands root tools)
set(M52600_LAYERS ${M52600_ENGINE_LAYER_NAMES} ${M52600_SRC_LAYERS})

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

# The application layers (src/). They see only the engine's public headers; an include across
# a forbidden edge between them, or of an engine header other than a public one, fails the
# build. (A layer marked REPORT ON would have the first kind printed only, while it is being
# brought into line; none is.) Each folder <f> of a layer keeps the headers it offers other
# layers in <f>/public/, by their usual include names (src/audio/public/audio/AudioApi.h is
# "audio/AudioApi.h"); its other headers are private to the layer (m52600_public_roots).

# Shared utilities: the chunk-file reader, file helpers, MD5.
set(M52600_LAYER_utility_DIRS src/Utility)
set(M52600_LAYER_utility_USES)

# The user interface's hand-over surface that every layer may use: the message queue with its
# post functions and the display model.
set(M52600_LAYER_uicore_DIRS src/ui/core)
set(M52600_LAYER_uicore_USES utility public)

# The effects processor: its DSP base and classes, conversions and effect variations.
set(M52600_LAYER_audiofx_DIRS src/audio/fx)
set(M52600_LAYER_audiofx_FILES src/audio/FlushDenormals.cpp)
set(M52600_LAYER_audiofx_USES utility)

# The tone generator and its sound data.
set(M52600_LAYER_tonegen_DIRS src/tonegen)
set(M52600_LAYER_tonegen_USES audiofx utility)

# The audio engine around the effects: the audio thread, engine rendering and resampling, the
# metronome click, the energizer, api::audio and the audio-file players.
set(M52600_LAYER_audio_DIRS src/audio)
set(M52600_LAYER_audio_USES tonegen audiofx uicore utility public)

# The application core: the engine pump, MIDI devices and hub, the song sequencer, the
# performance API, presets, the application state and the MIDI port drivers.
set(M52600_LAYER_appcore_DIRS src/app src/Drivers)
set(M52600_LAYER_appcore_USES audio tonegen audiofx uicore utility public)

# Device and system services.
set(M52600_LAYER_services_DIRS src/services)
set(M52600_LAYER_services_USES appcore audio uicore utility public)

# The user interface: runtime, controllers, pages, media state machines and diagnosis.
set(M52600_LAYER_ui_DIRS src/ui)
set(M52600_LAYER_ui_USES services appcore audio uicore utility public)

# The script binding.
set(M52600_LAYER_apicommands_DIRS src/apiCommands)
set(M52600_LAYER_apicommands_USES ui services appcore audio uicore utility public)

# The composition root: start-up, the program's services and seam entries, main.
set(M52600_LAYER_root_DIRS)
set(M52600_LAYER_root_FILES
  src/app/main.cpp
  src/app/Startup.h
  src/app/Startup.cpp
  src/app/ProgramServices.cpp
  src/app/ProgramPeers.cpp
  src/app/FrontTables.h
  src/app/FrontTables.cpp
  src/app/ProgramSeams.h
  src/app/ProgramSeams.cpp
  src/app/RequiredEntries.h
  src/app/RequiredEntries.cpp
  src/app/ServiceTables.h
  src/app/ServiceTables.cpp)
set(M52600_LAYER_root_USES apicommands ui services appcore audio tonegen audiofx uicore utility public)

# The host-only tools: the host board kit and the fixture builders, encoders of their own that
# use nothing of the program.
set(M52600_LAYER_tools_DIRS tools)
set(M52600_LAYER_tools_USES)

# The application's layers, which have public folders: src/ but the host tools.
set(M52600_APP_LAYERS ${M52600_SRC_LAYERS})
list(REMOVE_ITEM M52600_APP_LAYERS tools)

# The public include roots of an application layer (relative to the source root): public/ in
# each of its folders.
function(m52600_public_roots layer out)
  set(roots "")
  foreach(dir ${M52600_LAYER_${layer}_DIRS})
    list(APPEND roots ${dir}/public)
  endforeach()
  set(${out} ${roots} PARENT_SCOPE)
endfunction()

# The layer that owns a file (path relative to the source root): the first layer with a
# matching exclusive file, else the layer with the longest matching folder; "" for none.
function(m52600_owner rel out)
  set(best "")
  set(best_len 0)
  foreach(layer ${M52600_LAYERS})
    foreach(file ${M52600_LAYER_${layer}_FILES})
      if(rel STREQUAL file)
        set(${out} ${layer} PARENT_SCOPE)
        return()
      endif()
    endforeach()
    foreach(dir ${M52600_LAYER_${layer}_DIRS})
      string(LENGTH "${dir}/" len)
      string(FIND "${rel}" "${dir}/" at)
      if(at EQUAL 0 AND len GREATER best_len)
        set(best ${layer})
        set(best_len ${len})
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
