// What the dialogue settles and the later steps act on.
#ifndef VEXLOR_INSTALLER_INSTALLATION_H_
#define VEXLOR_INSTALLER_INSTALLATION_H_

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

/// Adds the product directory to the PATH in AUTOEXEC.BAT on the boot
/// drive and writes the closing messages; aborts when it cannot.
void update_autoexec(const Installation& installation);

#endif  // VEXLOR_INSTALLER_INSTALLATION_H_
