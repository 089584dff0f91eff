" Rule sources of vexl4gl: comments, indentation, and :make through the
" compiler's diagnostics, so every error and warning is a quickfix entry at
" its line and column.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal comments=:# commentstring=#\ %s
setlocal expandtab shiftwidth=2 softtabstop=2
setlocal iskeyword=@,48-57,_,.

" vexl4gl writes the compiled rules on standard output; only the lines of
" the diagnostics form (FILE:LINE:COLUMN: error|warning: message) and the
" plain form (ERROR: (FILE) Line N, message) are entries, all else is
" dropped.
setlocal makeprg=vexl4gl\ --diagnostics\ %:S
setlocal errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,
      \ERROR:\ (%f)\ Line\ %l\\,\ %m,Warning:\ (%f)\ Line\ %l\\,\ %m,%-G%.%#

let b:undo_ftplugin = 'setlocal comments< commentstring< expandtab< shiftwidth<'
      \ . ' softtabstop< iskeyword< makeprg< errorformat<'
