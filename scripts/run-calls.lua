-- The calls scripts/run gives the host test driver, one chunk a line.
return _VERSION, bit32 ~= nil
pkbdShell.tempoChange(120)
return pkbdShell.getSplitPoint(), pkbdShell.NoteC4
pkbdShell.typeValue(7)
pkbdShell.nameDisp(pkbdShell.getTimeSigText(), 1, 1, 0)
local b = pkbdShell.BankProgramNumber(); pkbdShell.getMidiBankAndPcFromStylePerfIndex(37, b); return swig_type(b.programChange)
pkbdShell.tempoChange()
