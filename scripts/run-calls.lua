-- An example for scripts/run CALLS_FILE: script lines for the host test driver, one chunk a
-- line, each reply printed ("OK" and the results, or "ERR" and the message).
return _VERSION, bit32 ~= nil
pkbdShell.tempoChange(120)
return pkbdShell.getSplitPoint(), pkbdShell.NoteC4
pkbdShell.typeValue(7)
pkbdShell.nameDisp(pkbdShell.getTimeSigText(), 1, 1, 0)
local b = pkbdShell.BankProgramNumber(); pkbdShell.getMidiBankAndPcFromStylePerfIndex(37, b); return swig_type(b.programChange)
