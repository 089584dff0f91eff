" Rule sources of vexl4gl: files named *.rul, and files of any other name
" whose first command (after comments and blank lines) is one of the rule
" language's, so a source saved as "layout" colours too. Vim's own table
" gives *.rul to another file type; a rule source takes it over.
autocmd BufNewFile,BufRead *.rul set filetype=vexlor
autocmd BufNewFile,BufRead * if !did_filetype() | call s:VexlorDetect() | endif

function! s:VexlorDetect() abort
  for l:line in getline(1, 50)
    if l:line =~# '^\s*\%(#.*\)\=$'
      continue
    endif
    " A whole first line of the language: an option with its word, or a
    " field or RECORD with its label and at most a count.
    if l:line =~# '^\s*\%((ORDER)\s\+\%(LSB\|MSB\)\|(OMIT0\=)\s\+\h\w*\)\s*$'
          \ || l:line =~# '^\s*\%(BEGIN\|REPEAT\)\s*$'
          \ || l:line =~# '^\s*\%(RECORD\|ASCII\|ASCIIZ\|TINY\|UTINY\|XTINY\|SHORT\|USHORT\|XSHORT\|LONG\|ULONG\|XLONG\|QUAD\|UQUAD\|XQUAD\|SFLOAT\|DFLOAT\|HEX\|CODE\|BITS\)\s\+\h\w*\%(\s\+\S\+\)\=\s*$'
      setfiletype vexlor
    endif
    return
  endfor
endfunction
