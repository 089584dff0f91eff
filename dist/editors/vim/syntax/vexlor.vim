" Rule sources of vexl4gl. A line is one command: its first word is the
" command (a field type, a block, a control command, an option in
" parentheses), the second usually a label, the rest numbers, references,
" quoted codes and expressions in parentheses. A first word that is no
" command is marked as an error, so a typing slip shows at once.
if exists('b:current_syntax')
  finish
endif
let s:keep_cpo = &cpo
set cpo&vim

" Operands anywhere after the command. Defined first: the line-start items
" below win where both match.
syn match vexlorReference "\<\h\w*\%(\[[^]]*\]\)\=\%(\.\h\w*\%(\[[^]]*\]\)\=\)*"
syn match vexlorSpecial "\.\%(OFFSET\|PEEK\|INDEX\|FILESIZE\)\>"
syn match vexlorFunction "\<\%(COUNT\|SIZEOF\)\ze\s*("
syn match vexlorNumber "-\=\<\d\+\>"
syn match vexlorNumber "\<0[xX]\x\+\>"
syn match vexlorOperator "<=>\|<>\|<=\|>=\|==\|!=\|&&\|||\|<<\|>>\|[-+*/%<>&|^~!=]"
syn keyword vexlorOrder LSB MSB
syn region vexlorCode start=+"+ skip=+\\[\\"]+ end=+"+ oneline contains=vexlorEscape
syn match vexlorEscape +\\[\\"]+ contained
syn region vexlorExpression matchgroup=vexlorParen start="(" end=")" oneline
      \ contains=vexlorExpression,vexlorReference,vexlorSpecial,vexlorFunction,
      \vexlorNumber,vexlorOperator,vexlorCode

" The first word of a line.
syn match vexlorError "^\s*\zs[^#[:space:]]\S*"
syn match vexlorType "^\s*\zs\%(ASCIIZ\|ASCII\|U\=TINY\|[UX]\=SHORT\|[UX]\=LONG\|[UX]\=QUAD\|XTINY\|[SD]FLOAT\|HEX\|BITS\|CODE\|OCTAL\|DECIMAL\|S\=LEB128\|VLQ\|UTF8\|UTF16[LB]E\)\ze\%(\s\|$\)"
      \ nextgroup=vexlorLabel skipwhite
syn match vexlorBlock "^\s*\zsRECORD\ze\%(\s\|$\)" nextgroup=vexlorLabel skipwhite
syn match vexlorBlock "^\s*\zs\%(BEGIN\|REPEAT\|END\|AT\|IF\|ELSE\|SWITCH\|CASE\|DEFAULT\)\ze\%(\s\|$\)"
syn match vexlorControl "^\s*\zs\%(WHILE\|RETURN\|NEXT\|EXIT\|BREAK\|RESCIND\|UNDEFINE\|SEEK\|CHECK\|ORDER\)\ze\%(\s\|$\)"
syn match vexlorStatement "^\s*\zs\%(LET\|NAMES\)\ze\%(\s\|$\)" nextgroup=vexlorLabel skipwhite
syn match vexlorOption "^\s*\zs(\%(ORDER\|OMIT0\|OMIT\))\ze\%(\s\|$\)"
syn match vexlorLabel "\h\w*\%(\.\h\w*\)*" contained

syn match vexlorComment "^\s*#.*$" contains=vexlorTodo,@Spell
syn keyword vexlorTodo TODO FIXME XXX contained

hi def link vexlorComment Comment
hi def link vexlorTodo Todo
hi def link vexlorType Type
hi def link vexlorBlock Structure
hi def link vexlorControl Statement
hi def link vexlorStatement Statement
hi def link vexlorOption PreProc
hi def link vexlorLabel Identifier
hi def link vexlorReference Normal
hi def link vexlorSpecial Special
hi def link vexlorFunction Function
hi def link vexlorNumber Number
hi def link vexlorCode String
hi def link vexlorEscape SpecialChar
hi def link vexlorOperator Operator
hi def link vexlorParen Delimiter
hi def link vexlorOrder Constant
hi def link vexlorError Error

let b:current_syntax = 'vexlor'
let &cpo = s:keep_cpo
unlet s:keep_cpo
