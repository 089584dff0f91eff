// The diff page.
