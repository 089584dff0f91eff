// What the dialogue settles and the later steps act on.
#ifndef VEXLOR_INSTALLER_INSTALLATION_H_
#define VEXLOR_INSTALLER_INSTALLATION_H_

namespace vexlor::installer {

/// What is at the product directory's path before anything is changed.
enum class ProductDirState { kAbsent, kDirectory, kOther };

struct Installation {
  char target_drive[2];  // the drive that receives the product directory
  char boot_drive[2];    // the drive whose root holds AUTOEXEC.BAT
  char product_dir[16];  // target_drive + ":\VEXLOR"
  ProductDirState product_dir_state;
};

/// The dialogue up to the confirmation. Returns false when the user
/// declines (nothing has been changed); aborts on the errors it checks.
bool run_dialogue(Installation& installation);

/// Makes the product directory and copies the distribution files into it
/// from the current directory; aborts when one is missing or not copied.
void copy_product_files(const Installation& installation);

/// Aborts when AUTOEXEC.BAT on the boot drive could not be updated:
/// write-protected, or a symbolic link to nothing or to a file on no mapped
/// drive. Run before anything is copied, so that nothing is done in vain,
/// and again by update_autoexec().
void check_autoexec(const Installation& installation);

/// Adds the product directory to the PATH in AUTOEXEC.BAT on the boot
/// drive and writes the closing messages; aborts when it cannot.
void update_autoexec(const Installation& installation);

/// Called as update_autoexec() passes each of its steps ("read": the new
/// text is made, nothing written; "created": the temporary file exists,
/// empty; "written": it is complete on the disk; "replaced": it is
/// AUTOEXEC.BAT). Does nothing in the program; tests end the program here
/// to show that no step can lose the file.
void reached_update_step(const char* step);

}  // namespace vexlor::installer

#endif  // VEXLOR_INSTALLER_INSTALLATION_H_
