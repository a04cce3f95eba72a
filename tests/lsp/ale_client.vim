" zp5-check --lsp driven by Vim's ALE, headless. Run as
"   ZP5_CHECK=/path/to/zp5-check vim -N -u ale_client.vim -i NONE -es
" with standard output a pipe (CTest's, or `| cat`: writefile() to a file
" as /dev/stdout writes from its start). It prints one line per check
" ("ok ..." or "FAIL ...") and exits with status 0 when every check held, 1
" otherwise.
"
" The set-up is the README's, with the server's path from ZP5_CHECK. ALE's
" own functions do what its commands do: the code action through its menu
" callback (the command asks for a number on the command line), the hover
" into a preview window (its default echoes it). ALE 3.3 has no semantic
" tokens, inlay hints or document symbols; Neovim's and Emacs's tests check
" completion and the outline through their clients.
set nocompatible
packadd ale
let g:ale_linters = {'zp5': ['zp5-check']}
let g:ale_hover_to_preview = 1
call ale#linter#Define('zp5', {'name': 'zp5-check', 'lsp': 'stdio',
\   'executable': empty($ZP5_CHECK) ? 'zp5-check' : $ZP5_CHECK, 'command': '%e --lsp',
\   'project_root': {buffer -> fnamemodify(bufname(buffer), ':p:h')}})
autocmd BufNewFile,BufRead zp5.ini setfiletype zp5

let s:out = []
let s:failed = 0
function! s:Say(holds, what) abort
  let s:failed = s:failed || !a:holds
  call add(s:out, (a:holds ? 'ok   ' : 'FAIL ') . a:what)
endfunction
" Waits up to 5 s for the expression to hold.
function! s:Wait(expression) abort
  let l:n = 0
  while !eval(a:expression) && l:n < 500
    sleep 10m
    let l:n += 1
  endwhile
  return eval(a:expression)
endfunction
function! s:Finding(code) abort
  for l:item in ale#engine#GetLoclist(bufnr(''))
    if l:item.code is# a:code
      return l:item
    endif
  endfor
  return {}
endfunction

let s:actions = []
function! s:TakeActions(data, items) abort
  let s:data = a:data
  let s:actions = a:items
endfunction

function! s:Main() abort
  let l:dir = tempname()
  call mkdir(l:dir)
  call writefile(['OutFile=t.c', 'maxZP5=2,5', 'maxZP5 = 3', 'minZP5=0'], l:dir . '/zp5.ini')
  execute 'edit ' . fnameescape(l:dir . '/zp5.ini')
  call s:Say(&filetype is# 'zp5', 'zp5.ini has the filetype zp5')
  call ale#Queue(0)
  call s:Wait('!empty(s:Finding("near-key"))')
  for [l:code, l:line, l:col] in [['number-trailing', 2, 9], ['near-key', 3, 1]]
    let l:item = s:Finding(l:code)
    call s:Say(get(l:item, 'lnum') == l:line && get(l:item, 'col') == l:col,
    \   printf('%s at %d:%d (got %s:%s)', l:code, l:line, l:col,
    \          get(l:item, 'lnum', '-'), get(l:item, 'col', '-')))
  endfor
  call s:Say(get(s:Finding('near-key'), 'type') is# 'W', 'near-key is a warning')

  " The quick fix of line 2, as ALE's code action menu offers it.
  call cursor(2, 9)
  call ale#codefix#Execute(0, function('s:TakeActions'))
  call s:Wait('!empty(s:actions)')
  let l:fix = {}
  for [l:kind, l:action] in s:actions
    if get(l:action, 'kind') is# 'quickfix' && l:action.title =~# '^Fix \[number-trailing\]'
      let l:fix = l:action
    endif
  endfor
  call s:Say(!empty(l:fix), 'a quick fix for number-trailing is offered')
  if !empty(l:fix)
    call ale#codefix#ApplyLSPCodeAction(s:data, l:fix)
    call s:Say(getline(2) is# 'maxZP5=2.5', 'the quick fix mends line 2: ' . getline(2))
    call ale#Queue(0)
    call s:Say(s:Wait('empty(s:Finding("number-trailing"))'), 'number-trailing gone')
    call s:Say(!empty(s:Finding('near-key')), 'the other finding stays')
  endif

  " The hover of line 4, in ALE's preview window.
  call cursor(4, 3)
  call ale#hover#Show(bufnr(''), 4, 3, {})
  call s:Wait('!empty(filter(getbufinfo(), "getbufvar(v:val.bufnr, ''&filetype'') is# ''ale-preview.message''"))')
  let l:hover = ''
  for l:info in getbufinfo()
    if getbufvar(l:info.bufnr, '&filetype') is# 'ale-preview.message'
      let l:hover = join(getbufline(l:info.bufnr, 1, '$'), "\n")
    endif
  endfor
  call s:Say(l:hover =~# 'minZP5 reads as 0: the lower end',
  \   'hover on minZP5= says what zp5 reads: ' . l:hover)

  call writefile(s:out, '/dev/stdout')
  call delete(l:dir, 'rf')
  execute s:failed ? 'cquit!' : 'qall!'
endfunction
autocmd VimEnter * ++nested call s:Main()
