// Instruction counter of marked regions for programs under qemu-arm: every translated block
// adds its instruction count to its thread's counter when it runs, so each executed guest
// instruction counts once. A region is marked by system call 0x6d52 (bench/InstrCount.h):
// argument 1 begins region N (argument 2) on the calling thread, 2 ends it; at the end the
// plugin writes "N count" to the output file (plugin argument out=PATH). With profile=1 it
// also adds up the instructions inside regions per function (the symbol of each translated
// block's first instruction) and writes "profile FUNCTION count" lines at the end.
//
//   qemu-arm -plugin build/host/bench/libinsncount.so,out=counts.txt PROGRAM ...
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "QemuPlugin.h"

QEMU_PLUGIN_EXPORT int qemu_plugin_version = 1;

enum { kMarkSyscall = 0x6d52, kBegin = 1, kEnd = 2, kThreads = 1024 };

typedef struct {
  uint64_t executed;
  uint64_t begunAt;
  uint64_t region;  // 0: none open
} SThread;

static SThread s_threads[kThreads];
static FILE* s_out;

// The profile: one entry per function name (the emulator's strings live as long as it does).
enum { kFunctions = 1 << 14 };
typedef struct {
  const char* name;
  uint64_t executed;
} SFunction;
static int s_profile;
static SFunction s_functions[kFunctions];

typedef struct {
  uint32_t instructions;
  SFunction* function;
} SBlock;

static SFunction* FunctionOf(const char* name) {
  uintptr_t h = (uintptr_t)name * 2654435761u;
  for (unsigned i = 0; i < kFunctions; ++i) {
    SFunction* f = &s_functions[(h + i) % kFunctions];
    if (f->name == name || f->name == NULL) {
      f->name = name;
      return f;
    }
  }
  return &s_functions[0];
}

static void OnBlock(unsigned int vcpu, void* instructions) {
  s_threads[vcpu % kThreads].executed += (uintptr_t)instructions;
}

static void OnProfiledBlock(unsigned int vcpu, void* block) {
  const SBlock* b = block;
  SThread* t = &s_threads[vcpu % kThreads];
  t->executed += b->instructions;
  if (t->region != 0) b->function->executed += b->instructions;
}

static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  if (!s_profile) {
    qemu_plugin_register_vcpu_tb_exec_cb(tb, OnBlock, QEMU_PLUGIN_CB_NO_REGS, (void*)(uintptr_t)n);
    return;
  }
  const char* name = qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0));
  SBlock* b = malloc(sizeof *b);  // lives as long as the translation may run
  b->instructions = (uint32_t)n;
  b->function = FunctionOf(name ? name : "?");
  qemu_plugin_register_vcpu_tb_exec_cb(tb, OnProfiledBlock, QEMU_PLUGIN_CB_NO_REGS, b);
}

static void OnSyscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1, uint64_t a2, uint64_t a3,
                      uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8) {
  (void)id, (void)a3, (void)a4, (void)a5, (void)a6, (void)a7, (void)a8;
  if (num != kMarkSyscall) return;
  SThread* t = &s_threads[vcpu % kThreads];
  if (a1 == kBegin) {
    t->region = a2;
    t->begunAt = t->executed;
  } else if (a1 == kEnd && t->region == a2 && a2 != 0) {
    fprintf(s_out, "%llu %llu\n", (unsigned long long)a2, (unsigned long long)(t->executed - t->begunAt));
    t->region = 0;
  }
}

static void OnExit(qemu_plugin_id_t id, void* p) {
  (void)id, (void)p;
  for (unsigned i = 0; i < kFunctions; ++i)
    if (s_functions[i].name && s_functions[i].executed)
      fprintf(s_out, "profile %s %llu\n", s_functions[i].name, (unsigned long long)s_functions[i].executed);
  fclose(s_out);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  const char* path = NULL;
  for (int i = 0; i < argc; ++i)
    if (strncmp(argv[i], "out=", 4) == 0) path = argv[i] + 4;
    else if (strcmp(argv[i], "profile=1") == 0) s_profile = 1;
  if (!path) {
    qemu_plugin_outs("insncount: no out=PATH given\n");
    return -1;
  }
  s_out = fopen(path, "w");
  if (!s_out) {
    qemu_plugin_outs("insncount: cannot write the output file\n");
    return -1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
  qemu_plugin_register_vcpu_syscall_cb(id, OnSyscall);
  qemu_plugin_register_atexit_cb(id, OnExit, NULL);
  return 0;
}
