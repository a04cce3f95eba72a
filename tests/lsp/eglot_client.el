;;; eglot_client.el --- zp5-check --lsp driven by Emacs's eglot, in batch mode
;;
;; Run as
;;   ZP5_CHECK=/path/to/zp5-check emacs --batch -l eglot_client.el
;; (not -Q: Debian's site start-up makes its elpa-eglot package loadable)
;; It prints one line per check ("ok ..." or "FAIL ...") and exits with
;; status 0 when every check held, 1 otherwise.
;;
;; The set-up is the README's.  Batch mode runs no idle timers and reads the
;; server's pipe only while it waits, so the test connects with
;; `eglot--connect' (`eglot-ensure' waits for a command), starts flymake
;; itself, and sends the change after an edit (eglot sends it from a timer).
;; Besides the findings, a quick fix and the hover it checks the settings,
;; completion and imenu (document symbols); eglot 1.9 has no semantic tokens
;; and no inlay hints, which tests/unit/lsp_test.cpp covers on the protocol.

(require 'eglot)
(require 'seq)

(define-derived-mode zp5-ini-mode conf-unix-mode "zp5")
(add-to-list 'auto-mode-alist '("/zp5\\.ini\\'" . zp5-ini-mode))
(add-to-list 'eglot-server-programs `(zp5-ini-mode ,(getenv "ZP5_CHECK") "--lsp"))

(defvar zp5-failed nil)
(defun zp5-say (holds what)
  (unless holds (setq zp5-failed t))
  (princ (format "%s %s\n" (if holds "ok  " "FAIL") what)))
(defun zp5-wait (pred)
  "Waits up to 5 s for PRED, reading the server's output meanwhile."
  (let ((end (+ (float-time) 5)))
    (while (and (not (funcall pred)) (< (float-time) end))
      (accept-process-output nil 0.01))
    (funcall pred)))
(defun zp5-finding (code)
  (seq-find (lambda (d) (string-match-p (format "\\[%s\\]" (regexp-quote code))
                                        (flymake-diagnostic-text d)))
            (flymake-diagnostics)))
(defun zp5-place (d)
  "The line and column (from 1) of the finding D."
  (when d
    (save-excursion
      (goto-char (flymake-diagnostic-beg d))
      (format "%d:%d" (line-number-at-pos) (1+ (current-column))))))

(let* ((dir (make-temp-file "zp5-eglot" t))
       (file (expand-file-name "zp5.ini" dir)))
  (with-temp-file file (insert "OutFile=t.c\nmaxZP5=2,5\nmaxZP5 = 3\nminZP5=0\n"))
  (switch-to-buffer (find-file-noselect file))
  (zp5-say (eq major-mode 'zp5-ini-mode) "zp5.ini opens in zp5-ini-mode")
  (apply #'eglot--connect (eglot--guess-contact))
  (zp5-say (zp5-wait (lambda () eglot--managed-mode)) "eglot connects to zp5-check --lsp")
  (flymake-start)
  (zp5-wait (lambda () (zp5-finding "near-key")))
  (dolist (want '(("number-trailing" "2:9") ("near-key" "3:1")))
    (let ((place (zp5-place (zp5-finding (car want)))))
      (zp5-say (equal place (cadr want))
               (format "%s at %s (got %s)" (car want) (cadr want) place))))
  (zp5-say (eq (flymake-diagnostic-type (zp5-finding "near-key")) 'eglot-warning)
           "near-key is a warning")
  ;; The quick fix of line 2, as eglot offers it, applied through eglot.
  (let* ((d (zp5-finding "number-trailing"))
         (actions (and d (eglot-code-actions (flymake-diagnostic-beg d)
                                             (flymake-diagnostic-end d))))
         (fix (seq-find (lambda (a) (and (equal (plist-get a :kind) "quickfix")
                                         (string-prefix-p "Fix [number-trailing]"
                                                         (plist-get a :title))))
                        actions)))
    (zp5-say fix "a quick fix for number-trailing is offered")
    (when fix
      (eglot--apply-workspace-edit (plist-get fix :edit))
      (eglot--signal-textDocument/didChange)
      (goto-char (point-min))
      (forward-line 1)
      (zp5-say (equal (buffer-substring (point) (line-end-position)) "maxZP5=2.5")
               "the quick fix mends line 2")
      (zp5-say (zp5-wait (lambda () (null (zp5-finding "number-trailing"))))
               "number-trailing gone")
      (zp5-say (zp5-finding "near-key") "the other finding stays")))
  ;; What eldoc would show on line 4 (the buffer must be in a window).
  (goto-char (point-min))
  (forward-line 3)
  (let (hover)
    (eglot-hover-eldoc-function (lambda (info &rest _) (setq hover (or info ""))))
    (zp5-wait (lambda () hover))
    (zp5-say (and hover (string-match-p "minZP5 reads as 0: the lower end" hover))
             (format "hover on minZP5= says what zp5 reads: %s" hover)))
  ;; Settings as eglot sends them: near-key excluded, then back.
  (setq-default eglot-workspace-configuration '((:zp5-check . (:exclude ["near-key"]))))
  (eglot-signal-didChangeConfiguration (eglot-current-server))
  (zp5-say (zp5-wait (lambda () (null (zp5-finding "near-key"))))
           "the setting exclude near-key hides it at once")
  (setq-default eglot-workspace-configuration '((:zp5-check . (:exclude []))))
  (eglot-signal-didChangeConfiguration (eglot-current-server))
  (zp5-say (zp5-wait (lambda () (zp5-finding "near-key"))) "an empty exclude shows it again")
  ;; Completion and the outline as eglot gives them to Emacs: an empty line
  ;; completes to the four keys; imenu lists the output and the range.
  (goto-char (point-max))
  (insert "\n")
  (eglot--signal-textDocument/didChange)
  (let* ((capf (eglot-completion-at-point))
         (keys (and capf (sort (mapcar #'substring-no-properties
                                       (all-completions "" (nth 2 capf)))
                               #'string<))))
    (zp5-say (equal keys '("CString=" "OutFile=" "maxZP5=" "minZP5="))
             (format "completion on an empty line offers the four keys: %S" keys)))
  ;; eglot 1.9 groups the symbols by kind, the range's values under it.
  (let* ((index (eglot-imenu))
         (files (mapcar #'car (cdr (assoc "File" index))))
         (values (mapcar #'car (cdr (assoc "range" (cdr (assoc "Constant" index)))))))
    (zp5-say (and (equal files '("t.c")) (equal values '("maxZP5" "minZP5")))
             (format "imenu lists the output and the range's values: %S" index)))
  (eglot-shutdown (eglot-current-server))
  (delete-directory dir t))
(kill-emacs (if zp5-failed 1 0))
