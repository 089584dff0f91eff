// The product directory and the copies of the distribution files into it.
#include <cstdio>

#include "dist/dist_files.h"
#include "dos/command.h"
#include "dos/paths.h"
#include "installer/installation.h"
#include "installer/shared.h"

namespace vexlor::installer {

using namespace vexlor::dos;

namespace {

void prepare_product_dir(const Installation& in) {
  if (in.product_dir_state == ProductDirState::kDirectory) return;
  if (in.product_dir_state == ProductDirState::kOther) {
    puts(join_strings({"Deleting file ", in.product_dir}));
    run_command(join_strings({"del ", in.product_dir}));
  }
  puts("Creating VEXLOR directory");
  run_command(join_strings({"md ", in.product_dir}));
  if (!dos_is_directory(in.product_dir)) abort_install("Directory creation failed");
}

// The copy is judged by its effect: the file must be there afterwards.
void copy_product_file(const Installation& in, const char* name) {
  printf("Copying %s\n", name);
  if (!dos_exists(name)) abort_install("Installation disk is missing file: %s", name);
  run_command(join_strings({"copy ", name, " ", in.product_dir}));
  if (!dos_exists(join_strings({in.product_dir, "\\", name}))) abort_install("Copy failed");
}

}  // namespace

void copy_product_files(const Installation& in) {
  prepare_product_dir(in);
  for (const char* name : kDistFiles) copy_product_file(in, name);
}

}  // namespace vexlor::installer
