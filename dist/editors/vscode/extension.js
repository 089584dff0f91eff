// The compile task: "vexl4gl: compile <file>" for the open rule source,
// run with --diagnostics so that the problem matcher places every error
// and warning at its line and column. The compiled rules go to /dev/null:
// the task checks the source, vexlor and vexlfi list files with it.
'use strict';
const vscode = require('vscode');

function compileTask(file) {
  const compiler = vscode.workspace.getConfiguration('vexlorRules').get('compiler');
  const execution = new vscode.ShellExecution(
      `"${compiler}" --diagnostics "${file}" > /dev/null`);
  const task = new vscode.Task({ type: 'vexl4gl', file },
      vscode.TaskScope.Workspace, `compile ${file}`, 'vexl4gl', execution, ['$vexl4gl']);
  task.group = vscode.TaskGroup.Build;
  return task;
}

function activate(context) {
  context.subscriptions.push(vscode.tasks.registerTaskProvider('vexl4gl', {
    provideTasks() {
      const editor = vscode.window.activeTextEditor;
      if (!editor || editor.document.languageId !== 'vexlor-rules') return [];
      return [compileTask(editor.document.fileName)];
    },
    resolveTask(task) {
      return task.definition.file ? compileTask(task.definition.file) : undefined;
    },
  }));
}

module.exports = { activate, deactivate() {} };
